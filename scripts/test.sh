#!/usr/bin/env bash
# Installs what the build needs (as root), builds, and runs every test:
# once normally, then the Debian package's check (scripts/package-test.sh),
# once under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets (scripts/fuzz.sh: a fixed number of inputs from a
# fixed seed, so that one commit passes or fails every time). Each fuzz
# run's output goes into a log under build-fuzz/logs/, shown only when the
# run fails; the closing lines say what passed. JOBS=N limits the parallel jobs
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

echo "== format check"
step="the format check (a file differs from .clang-format; bash scripts/check_format.sh --fix mends it)"
bash scripts/check_format.sh
passed+=("the format check: every C++ file as .clang-format has it")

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
  step="the fuzz targets (their build, or an input that fails; see above)"
  work=$(mktemp -d)
  JOBS=$jobs bash scripts/fuzz.sh | tee "$work/fuzz.log"
  while read -r line; do passed+=("${line#ok: }"); done < <(grep '^ok: ' "$work/fuzz.log")
fi

echo "== passed"
for line in "${passed[@]}"; do echo "passed: $line"; done
echo "all tests passed"
