#!/usr/bin/env bash
# Builds the fuzz targets (build-fuzz/, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each from its committed corpus,
# fuzz/corpus/NAME/.
#
#   scripts/fuzz.sh            the test command's check: FUZZ_RUNS inputs
#                              (default 30000) per target from seed 1, the
#                              same inputs at every run of one commit, as
#                              any user and in any clone
#   scripts/fuzz.sh MINUTES    a campaign: every target at once for MINUTES
#                              minutes from a random seed
#
# Each run's output goes into build-fuzz/logs/NAME.log, shown when it
# fails. An input a campaign finds failing is added to the target's
# corpus (fuzz/corpus/NAME/), so that the check meets it from then on:
# commit it with the fix. JOBS=N limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-}
if [[ -n "$minutes" && ! "$minutes" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [MINUTES]" >&2
  exit 2
fi
runs=${FUZZ_RUNS:-30000}

# Undefined behaviour is a fault like any other: the first report ends
# the run (-fno-sanitize-recover, halt_on_error), so that it fails.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# Without the stack depth among what libFuzzer counts as new: it follows
# where the stack starts, which moves with the size of the environment.
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESTROPE_TESTS=OFF -DVESTROPE_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-sanitize-coverage=stack-depth" \
  >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}"

logs=build-fuzz/logs
rm -rf "$logs"
mkdir -p "$logs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# For the check, one seed gives the same inputs every time, for anyone, in
# any clone: the addresses are the same at every run (what the code does can
# follow them), no mutation is taken from compared values (pointers among
# them, which differ between two builds), the corpus is not reread every
# second, and the seeds come in one order, not the directory's.
fixed=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed=(setarch "$(uname -m)" -R)
else
  echo "note: address randomisation cannot be turned off here; the runs may differ" >&2
fi

# Runs one target; its status is libFuzzer's (0: no fault found).
run() {
  local target=$1 name seeds corpus
  name=$(basename "$target")
  seeds="fuzz/corpus/${name%_fuzz}"
  corpus="$work/${name%_fuzz}"
  mkdir -p "$corpus"
  if [[ -z "$minutes" ]]; then
    local list=()
    find "$seeds" -type f 2>/dev/null | LC_ALL=C sort | paste -sd, - | tr -d "\n" >"$work/$name.seeds"
    [[ -s "$work/$name.seeds" ]] && list=(-seed_inputs=@"$work/$name.seeds")
    "${fixed[@]}" "$target" -seed=1 -runs="$runs" -reload=0 -use_cmp=0 -use_memmem=0 \
      "${list[@]}" -print_final_stats=0 -artifact_prefix="$logs/$name-" "$corpus" \
      >"$logs/$name.log" 2>&1
  else
    [[ -d "$seeds" ]] && cp -r "$seeds"/. "$corpus"/
    "$target" -seed=0 -max_total_time=$((minutes * 60)) -print_final_stats=0 \
      -artifact_prefix="$logs/$name-" "$corpus" >"$logs/$name.log" 2>&1
  fi
}

targets=(build-fuzz/bin/*_fuzz)
pids=()
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if [[ -z "$minutes" ]]; then
    echo "-- $name: $runs inputs from seed 1, output in $logs/$name.log"
    start=$SECONDS
    if ! run "$target"; then
      echo "!! $name FAILED; the end of its output ($logs/$name.log):"
      tail -n 60 "$logs/$name.log"
      echo "the failing input is kept beside it, as $logs/$name-*"
      exit 1
    fi
    echo "ok: fuzz target $name: $runs inputs from seed 1 in $((SECONDS - start)) s, no fault"
  else
    echo "-- $name: $minutes min from a random seed, output in $logs/$name.log"
    run "$target" &
    pids+=($!)
  fi
done
[[ -z "$minutes" ]] && exit 0

failed=0
for i in "${!targets[@]}"; do
  name=$(basename "${targets[$i]}")
  if wait "${pids[$i]}"; then
    echo "ok: fuzz target $name: $(grep -Eo 'Done [0-9]+ runs' "$logs/$name.log" | tail -n 1), no fault"
    continue
  fi
  failed=1
  echo "!! $name FAILED ($(grep -m1 -Eo 'Seed: [0-9]+' "$logs/$name.log")); the end of its output:"
  tail -n 60 "$logs/$name.log"
  for found in "$logs/$name"-*; do
    [[ -f "$found" ]] || continue
    mkdir -p "fuzz/corpus/${name%_fuzz}"
    cp "$found" "fuzz/corpus/${name%_fuzz}/${found#"$logs/$name"-}"
    echo "added to the corpus: fuzz/corpus/${name%_fuzz}/${found#"$logs/$name"-}"
  done
done
exit "$failed"
