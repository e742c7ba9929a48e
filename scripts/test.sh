#!/usr/bin/env bash
# Installs what the build needs (as root), builds, and runs every test:
# once normally, once under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh

jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESTROPE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

if compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
  echo "== fuzz targets"
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESTROPE_TESTS=OFF -DVESTROPE_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link" >/dev/null
  cmake --build build-fuzz -j "$jobs"
  for target in build-fuzz/bin/*_fuzz; do
    name=$(basename "$target")
    corpus="fuzz/corpus/${name%_fuzz}"
    work=$(mktemp -d)
    # A failing target ends the script here: its copy of the corpus goes too.
    trap 'rm -rf "$work"' EXIT
    [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
    # A fixed seed keeps a run repeatable; FUZZ_SEED=0 lets libFuzzer choose.
    "$target" -seed="${FUZZ_SEED:-1}" -max_total_time="${FUZZ_SECONDS:-30}" -print_final_stats=0 "$work"
    rm -rf "$work"
  done
fi
echo "all tests passed"
