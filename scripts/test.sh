#!/usr/bin/env bash
# Installs what the build needs (as root), builds, and runs every test:
# once normally, then the Debian package's check (scripts/package-test.sh),
# once under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets for a short, bounded time. Each fuzz run's output
# goes into a log under build-fuzz/logs/, shown only when the run fails;
# the closing lines say what passed. JOBS=N limits the parallel jobs
# (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh

jobs=${JOBS:-$(nproc)}
passed=()
step=""
work=""

# Whatever ends the script, the closing lines say what passed, and what
# failed if something did.
finish() {
  local status=$?
  [[ -n "$work" ]] && rm -rf "$work"
  if [[ $status -ne 0 ]]; then
    echo "== FAILED: $step (exit status $status)"
    for line in "${passed[@]}"; do echo "passed before it: $line"; done
  fi
}
trap finish EXIT

# ctest's own closing line, e.g. "100% tests passed, 0 tests failed out of 298".
tests_passed() {
  grep -Eo '[0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 | awk '{print $NF}'
}

echo "== layer check"
step="the layer check (an include runs up; list above)"
python3 scripts/check_layers.py
passed+=("the layer check: every include runs down")

echo "== build and test"
step="the build or its tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" | tee build/ctest.log
passed+=("$(tests_passed build/ctest.log) tests (unit and end-to-end)")

echo "== the Debian package"
step="the Debian package (its build, its programs from it, or lintian; see above)"
bash scripts/package-test.sh build
passed+=("the Debian package: built, its programs run from it, lintian finds no error")

echo "== build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
step="the sanitizer build or its tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESTROPE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" | tee build-asan/ctest.log
passed+=("$(tests_passed build-asan/ctest.log) tests under AddressSanitizer + UndefinedBehaviorSanitizer")

if compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
  echo "== fuzz targets"
  step="the fuzz build"
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESTROPE_TESTS=OFF -DVESTROPE_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link" >/dev/null
  cmake --build build-fuzz -j "$jobs"
  logs=build-fuzz/logs
  mkdir -p "$logs"
  seconds=${FUZZ_SECONDS:-30}
  for target in build-fuzz/bin/*_fuzz; do
    name=$(basename "$target")
    corpus="fuzz/corpus/${name%_fuzz}"
    log="$logs/$name.log"
    step="fuzz target $name"
    work=$(mktemp -d)
    [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
    echo "-- $name: ${seconds} s, output in $log"
    # A fixed seed keeps a run repeatable; FUZZ_SEED=0 lets libFuzzer choose.
    # A failing input is kept beside the log.
    if ! "$target" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -print_final_stats=0 \
        -artifact_prefix="$logs/$name-" "$work" >"$log" 2>&1; then
      echo "!! $name FAILED; the end of its output ($log):"
      tail -n 60 "$log"
      echo "the failing input is kept as $logs/$name-*"
      exit 1
    fi
    rm -rf "$work"
    work=""
    runs=$(grep -Eo 'Done [0-9]+ runs' "$log" | awk '{print $2}' | tail -n 1)
    passed+=("fuzz target $name: ${runs:-?} inputs in ${seconds} s, no fault")
  done
fi

echo "== passed"
for line in "${passed[@]}"; do echo "passed: $line"; done
echo "all tests passed"
