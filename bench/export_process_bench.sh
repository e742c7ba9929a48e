#!/usr/bin/env bash
# The whole process: `vestrope-export --options 127 -d DIR -o OUT` over the
# export benchmark's database of 32,767 persons, against raw I/O as a
# program of its own (read(2) of the three database files whole, write(2)
# of the export's bytes in 1 MiB pieces to a new file). vestrope-export
# replaces its file safely (a temporary file, synced, then renamed over
# the old one, the directory synced); the same raw program doing the same
# is the baseline its goals are held to: wall time at most 1.5 x, CPU time
# (user and system, all threads, from the kernel's account of the child)
# at most 2 x, and a peak resident memory of at most 16 MB. The three
# programs are run in turn, RUNS rounds in a rotating order, so that a
# machine busy with other work weighs on each alike; the figures are the
# medians.
#
#   bash bench/export_process_bench.sh [build-bench/bin] [runs]
set -euo pipefail
BIN=$(cd "${1:-build-bench/bin}" && pwd)
RUNS=${2:-31}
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
#include <stdio.h>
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

PYTHONPATH="$(dirname "$0")" python3 - "$RUNS" "$BYTES" "${EXPORT[*]}" "${RAW[*]}" "${SAFE[*]}" <<'PY'
import os, sys

from interleaved import medians, timed_rounds

runs, size = int(sys.argv[1]), int(sys.argv[2])
names = ["vestrope-export --options 127", "raw I/O program",
         "raw I/O program replacing its file as vestrope-export does"]
commands = [arg.split() for arg in sys.argv[3:6]]
wall, cpu, peak = timed_rounds(commands, names, runs)

m, c = medians(wall), medians(cpu)
print(f"export file: {size} bytes; {runs} interleaved rounds; medians")
for k, name in enumerate(names):
    print(f"{name}: {m[k]:.2f} ms wall, {c[k]:.2f} ms CPU, {max(peak[k]):.1f} MB peak")
print(f"vestrope-export to the safe raw program: wall {m[0] / m[2]:.2f} x (goal: at most 1.5), "
      f"CPU {c[0] / c[2]:.2f} x (goal: at most 2); to the plain raw program: wall {m[0] / m[1]:.2f} x")
print(f"peak resident memory of vestrope-export: {max(peak[0]):.1f} MB (goal: at most 16 MB)")
PY
