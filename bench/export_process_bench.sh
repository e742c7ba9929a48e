#!/usr/bin/env bash
# The whole process: `vestrope-export --options 127 -d DIR -o OUT` over the
# export benchmark's database of 32,767 persons, against raw I/O as a
# program of its own (read(2) of the three database files whole, write(2)
# of the export's bytes in 1 MiB pieces to a new file), each run several
# times; the medians and their ratio (goal: at most 2, start-up included).
# vestrope-export replaces its file safely (a temporary file, synced, then
# renamed over the old one, the directory synced); the same raw program
# doing the same is measured beside it, so that the cost of that safety
# and the program's own cost can be told apart.
# Uses hyperfine when it is installed, a loop of its own otherwise.
#
#   bash bench/export_process_bench.sh [build-bench/bin] [runs]
set -euo pipefail
BIN=$(cd "${1:-build-bench/bin}" && pwd)
RUNS=${2:-15}
for program in vestrope-export export_bench; do
  if [ ! -x "$BIN/$program" ]; then
    echo "no $BIN/$program: build the benchmarks (and the command-line export) first" >&2
    exit 1
  fi
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BIN/export_bench" --write-database="$WORK/db" >/dev/null
"$BIN/vestrope-export" --options 127 -d "$WORK/db" -o "$WORK/first.txt"
BYTES=$(stat -c %s "$WORK/first.txt")

# The raw I/O program, built here with the system's C compiler.
cat >"$WORK/raw_io.c" <<'C'
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
int main(int argc, char** argv) {
  static char in[8 << 20];
  long bytes = atol(argv[1]);
  char* out = calloc((size_t)bytes, 1);
  for (int i = 2; i < 5; ++i) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0 || read(fd, in, sizeof in) < 0) return 1;
    close(fd);
  }
  /* With a sixth argument, the file is replaced as vestrope-export does. */
  const char* path = argc > 6 ? argv[6] : argv[5];
  if (argc <= 6) unlink(path);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  for (long at = 0; at < bytes; at += 1 << 20) {
    long n = bytes - at < (1 << 20) ? bytes - at : (1 << 20);
    if (write(fd, out + at, (size_t)n) != n) return 1;
  }
  if (argc > 6) {
    if (fsync(fd) != 0 || close(fd) != 0 || rename(path, argv[5]) != 0) return 1;
    int dir = open(argv[7], O_RDONLY | O_DIRECTORY);
    if (dir < 0 || fsync(dir) != 0) return 1;
    return close(dir);
  }
  return close(fd);
}
C
cc -O2 -o "$WORK/raw_io" "$WORK/raw_io.c"
EXPORT=("$BIN/vestrope-export" --options 127 -d "$WORK/db" -o "$WORK/out.txt")
RAW=("$WORK/raw_io" "$BYTES" "$WORK/db/NAME.DAT" "$WORK/db/ADDRESS.DAT" "$WORK/db/MISC.DAT"
     "$WORK/raw.txt")
SAFE=("${RAW[@]:0:5}" "$WORK/safe.txt" "$WORK/.safe.txt.tmp" "$WORK")

median_ms() {  # runs "$@" RUNS times, prints the median wall time in ms
  local times=()
  for _ in $(seq "$RUNS"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]/1000}'
}

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 3 --runs "$RUNS" --export-json "$WORK/h.json" \
    "${EXPORT[*]}" "${RAW[*]}" "${SAFE[*]}"
  read -r EXPORT_MS RAW_MS SAFE_MS < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(*(x["median"] * 1e3 for x in r))' "$WORK/h.json")
else
  "${EXPORT[@]}"; "${RAW[@]}"; "${SAFE[@]}"
  EXPORT_MS=$(median_ms "${EXPORT[@]}")
  RAW_MS=$(median_ms "${RAW[@]}")
  SAFE_MS=$(median_ms "${SAFE[@]}")
fi
echo "export file: $BYTES bytes, $RUNS runs each"
printf 'vestrope-export --options 127: median %.2f ms\n' "$EXPORT_MS"
printf 'raw I/O program: median %.2f ms\n' "$RAW_MS"
printf 'raw I/O program replacing its file as vestrope-export does: median %.2f ms\n' "$SAFE_MS"
python3 -c 'import sys; e, r, s = map(float, sys.argv[1:]); print("ratio: %.2f (goal: at most 2); to the same safe replace: %.2f" % (e / r, e / s))' \
  "$EXPORT_MS" "$RAW_MS" "$SAFE_MS"
