// Shared helpers of the tests, benchmarks and fuzz targets.
