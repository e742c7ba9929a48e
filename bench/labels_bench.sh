#!/usr/bin/env bash
# vestrope-labels over the export benchmark's database of 32,767 persons,
# on L7160: the living only (the defaults) and everyone
# (--include-deceased --max-age 0), each run several times; the median
# wall time, the peak resident memory and the PDF's size (goals: the
# whole set under 3 s, under 64 MB).
#
# Then the same labels through glabels-3-batch, the label program a user
# would merge them with otherwise (Debian's glabels; skipped when it is not
# installed): the texts of each label read back from vestrope-labels' PDF
# as CSV (bench/labels_csv.py), merged with bench/labels_l7160.glabels in
# files of CHUNK records one after another, since its merge slows down
# far faster than the records grow. Its whole time, its peak memory (the
# largest of one file's), the PDFs' sizes added up, and its time for one
# file of CHUNK; every file's texts are read back and compared with the
# CSV, so that both programs are seen to print the same.
#
#   bash bench/labels_bench.sh [build-bench/bin] [runs] [chunk]
set -euo pipefail
BIN=$(cd "${1:-build-bench/bin}" && pwd)
RUNS=${2:-5}
CHUNK=${3:-1050}
HERE=$(cd "$(dirname "$0")" && pwd)
for program in vestrope-labels export_bench; do
  if [ ! -x "$BIN/$program" ]; then
    echo "no $BIN/$program: build the benchmarks (and vestrope-labels) first" >&2
    exit 1
  fi
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BIN/export_bench" --write-database="$WORK/repeating" >/dev/null
"$BIN/export_bench" --write-database="$WORK/varied" --varied >/dev/null
# The yardstick: the same lines drawn by pango-cairo alone.
cc -O2 -o "$WORK/yardstick" "$HERE/labels_yardstick.c" $(pkg-config --cflags --libs pangocairo cairo-pdf)
DB=

measure() {
  local what=$1 set=$2
  shift 2
  local times=() peak=0
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%e %M" -o "$WORK/time" \
      "$BIN/vestrope-labels" -d "$WORK/$DB" --sheet L7160 "$@" -o "$WORK/labels.pdf"
    read -r seconds kbytes <"$WORK/time"
    times+=("$seconds")
    ((kbytes > peak)) && peak=$kbytes
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  local summary
  summary=$("$BIN/vestrope-labels" -d "$WORK/$DB" --sheet L7160 "$@" -v -o "$WORK/labels.pdf" \
    2>&1 | head -1)
  printf '%s: median %s s, peak %d MB, PDF %d bytes\n  %s\n' "$what" "$median" \
    $((peak / 1024)) "$(stat -c %s "$WORK/labels.pdf")" "$summary"
  SECONDS_OF[$what]=$median
  BYTES_OF[$what]=$(stat -c %s "$WORK/labels.pdf")
  cp "$WORK/labels.pdf" "$WORK/$set.pdf"
  python3 "$HERE/labels_lines.py" "$WORK/$set.pdf" >"$WORK/$set.lines"
  times=()
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$WORK/yardstick" "$WORK/$set.lines" "$WORK/y.pdf"
    read -r seconds kbytes <"$WORK/time"
    times+=("$seconds")
  done
  local yard
  yard=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf '  the pango-cairo yardstick on the same lines: median %s s; vestrope-labels %.2f x it\n' \
    "$yard" "$(awk -v a="$median" -v b="$yard" 'BEGIN {print a / b}')"
}

# glabels-3-batch over the labels of $WORK/$1.pdf, CHUNK records a file.
glabels_run() {
  local what=$1 set=$2
  rm -rf "$WORK/csv" "$WORK/glabels" "$WORK/back"
  mkdir -p "$WORK/glabels"
  local count
  count=$(python3 "$HERE/labels_csv.py" "$WORK/$set.pdf" "$WORK/csv" "$CHUNK")
  local peak=0 bytes=0 pages=0 files=0 first="" seconds kbytes
  local start end
  start=$(date +%s.%N)
  for csv in "$WORK"/csv/labels-*.csv; do
    local pdf
    pdf=$WORK/glabels/$(basename "$csv" .csv).pdf
    # It prints a line for each text it shrinks on standard output.
    if ! /usr/bin/time -f "%e %M" -o "$WORK/time" glabels-3-batch -i "$csv" -o "$pdf" \
      "$HERE/labels_l7160.glabels" >/dev/null 2>"$WORK/glabels.err"; then
      echo "glabels-3-batch failed on $(basename "$csv"):" >&2
      cat "$WORK/glabels.err" >&2
      exit 1
    fi
    read -r seconds kbytes <"$WORK/time"
    [ -n "$first" ] || first="$seconds s, $((kbytes / 1024)) MB"
    ((kbytes > peak)) && peak=$kbytes
    files=$((files + 1))
  done
  end=$(date +%s.%N)
  for csv in "$WORK"/csv/labels-*.csv; do
    local pdf
    pdf=$WORK/glabels/$(basename "$csv" .csv).pdf
    bytes=$((bytes + $(stat -c %s "$pdf")))
    pages=$((pages + $(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')))
    python3 "$HERE/labels_csv.py" "$pdf" "$WORK/back" >/dev/null
    if ! cmp -s "$WORK/back/labels-0001.csv" "$csv"; then
      echo "glabels-3-batch printed other texts than $(basename "$csv") holds" >&2
      exit 1
    fi
  done
  local total
  total=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
  printf 'glabels-3-batch, %s: %d labels in %d files of %d, %.2f s in all, peak %d MB, PDF %d bytes on %d pages\n' \
    "$what" "$count" "$files" "$CHUNK" "$total" $((peak / 1024)) "$bytes" "$pages"
  printf '  one file of %d labels: %s; vestrope-labels %.1f x faster, its PDF %.2f x the size\n' \
    "$CHUNK" "$first" "$(awk -v a="$total" -v b="${SECONDS_OF[$what]}" 'BEGIN {print a / b}')" \
    "$(awk -v a="${BYTES_OF[$what]}" -v b="$bytes" 'BEGIN {print a / b}')"
}

declare -A SECONDS_OF BYTES_OF
# Both databases: the first repeats a few towns, counties and countries;
# in the varied one every name and address part differs person to person.
for DB in repeating varied; do
  echo "== the $DB database"
  measure "the living" living
  measure "everyone" everyone --include-deceased --max-age 0
  if ! command -v glabels-3-batch >/dev/null; then
    echo "no glabels-3-batch (Debian's glabels): the comparison with it is skipped" >&2
    continue
  fi
  glabels_run "the living" living
  glabels_run "everyone" everyone
done
