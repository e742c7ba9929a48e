#!/usr/bin/env bash
# vestrope-export -f gedcom over two databases of 32,767 persons, beside
# -f csv of the same database, default columns and every column, as whole
# processes: the export benchmark's (random parents, so many families, and
# the cycles a random tree has) and a family-like one (generations,
# couples with their children, names, streets and towns that differ from
# person to person). Goal: gedcom in at most 2 x the time of
# -f csv. The three run in turn, RUNS rounds (21 by default) in a rotating
# order, so that a busy machine weighs on each alike; the figures are the
# medians.
#
#   bash bench/gedcom_bench.sh [build-bench/bin] [runs]
set -euo pipefail
BIN=$(cd "${1:-build-bench/bin}" && pwd)
RUNS=${2:-21}
for program in vestrope-export export_bench; do
  if [ ! -x "$BIN/$program" ]; then
    echo "no $BIN/$program: build the benchmarks (and the command-line export) first" >&2
    exit 1
  fi
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BIN/export_bench" --write-database="$WORK/random" >/dev/null
"$BIN/export_bench" --write-family-database="$WORK/family" >/dev/null

for db in random family; do
X="$BIN/vestrope-export -d $WORK/$db"
PYTHONPATH="$(dirname "$0")" python3 - "$RUNS" "$WORK" "$X -f gedcom -o $WORK/out.ged" \
  "$X -f csv -o $WORK/out.csv" "$X -f csv --options 127 -o $WORK/all.csv" "$db" <<'PY'
import os, sys

from interleaved import medians, timed_rounds

runs, work, db = int(sys.argv[1]), sys.argv[2], sys.argv[6]
names = ["-f gedcom", "-f csv", "-f csv --options 127"]
outputs = ["out.ged", "out.csv", "all.csv"]
commands = [arg.split() for arg in sys.argv[3:6]]
wall, cpu, peak = timed_rounds(commands, names, runs)

with open(os.path.join(work, "out.ged"), "rb") as f:
    ged = f.read()
print(f"{db} database, 32,767 persons; {runs} interleaved rounds; medians; the GEDCOM file: "
      f"{ged.count(b' INDI' + bytes([13]))} individuals, {ged.count(b' FAM' + bytes([13]))} "
      f"families")
m, c = medians(wall), medians(cpu)
for k, name in enumerate(names):
    size = os.path.getsize(os.path.join(work, outputs[k]))
    print(f"vestrope-export {name}: {m[k]:.2f} ms wall, {c[k]:.2f} ms CPU, "
          f"{max(peak[k]):.1f} MB peak, {size} bytes")
print(f"gedcom to csv: wall {m[0] / m[1]:.2f} x (goal: at most 2), CPU {c[0] / c[1]:.2f} x; "
      f"to csv --options 127: wall {m[0] / m[2]:.2f} x")
PY
done
