#!/usr/bin/env bash
# vestrope-labels over the export benchmark's database of 32,767 persons,
# on L7160: the living only (the defaults) and everyone
# (--include-deceased --max-age 0), each run several times; the median
# wall time, the peak resident memory and the PDF's size (goals: the
# whole set under 3 s, under 64 MB).
#
#   bash bench/labels_bench.sh [build-bench/bin] [runs]
set -euo pipefail
BIN=$(cd "${1:-build-bench/bin}" && pwd)
RUNS=${2:-5}
for program in vestrope-labels export_bench; do
  if [ ! -x "$BIN/$program" ]; then
    echo "no $BIN/$program: build the benchmarks (and vestrope-labels) first" >&2
    exit 1
  fi
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BIN/export_bench" --write-database="$WORK/db" >/dev/null

measure() {
  local what=$1
  shift
  local times=() peak=0
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%e %M" -o "$WORK/time" \
      "$BIN/vestrope-labels" -d "$WORK/db" --sheet L7160 "$@" -o "$WORK/labels.pdf"
    read -r seconds kbytes <"$WORK/time"
    times+=("$seconds")
    ((kbytes > peak)) && peak=$kbytes
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  local summary
  summary=$("$BIN/vestrope-labels" -d "$WORK/db" --sheet L7160 "$@" -v -o "$WORK/labels.pdf" \
    2>&1 | head -1)
  printf '%s: median %s s, peak %d MB, PDF %d bytes\n  %s\n' "$what" "$median" \
    $((peak / 1024)) "$(stat -c %s "$WORK/labels.pdf")" "$summary"
}

measure "the living"
measure "everyone" --include-deceased --max-age 0
