#!/usr/bin/env bash
# Builds the Debian package from a configured and built build directory
# (default build/) and checks it as a user would get it: unpacked into a
# temporary root, each program says its version, vestrope-demo makes a demo
# suite in a fresh directory, vestrope-export (when the package has it)
# writes F4's file for the demo, the same bytes as the golden table's
# (tests/export/golden/exports.txt) for the demo database with the start
# options, all persons, ID order; and lintian finds no error (its warnings
# and notes are shown).
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$(pwd)
build=$(cd "${1:-build}" && pwd)

version=$(sed -n 's/^project(vestrope VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/vestrope_${version}_$(dpkg --print-architecture).deb"
rm -f "$build"/vestrope_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
[[ -f $deb ]] || { echo "package-test: no $deb" >&2; exit 1; }
echo "package-test: $(basename "$deb")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
bin="$work/root/usr/bin"

fail() { echo "package-test: $*" >&2; exit 1; }

programs=(vestrope quessal ORBELIN vestrope-demo vestrope-export vestrope-check)
for p in "${programs[@]}"; do
  said=$("$bin/$p" --version) || fail "$p --version failed"
  [[ $said == "$p $version" ]] || fail "$p --version says '$said', not '$p $version'"
  [[ -f "$work/root/usr/share/man/man1/$p.1.gz" ]] || fail "no manual page for $p"
done
[[ -f "$work/root/usr/share/man/man5/vestrope-state.5.gz" ]] || fail "no vestrope-state(5)"
echo "package-test: ${programs[*]} say version $version and have their manual pages"

demo="$work/fresh/demo"
"$bin/vestrope-demo" "$demo" >"$work/demo.out" || fail "vestrope-demo failed"
grep -q "the demo suite is in $demo" "$work/demo.out" || fail "vestrope-demo does not say where"
for f in NAME.DAT ADDRESS.DAT MISC.DAT INDEX.DAT SELECT.WRK SUITE.STA PRINTER.TBL LPT1.OUT; do
  [[ -f "$demo/$f" ]] || fail "vestrope-demo made no $f"
done
echo "package-test: vestrope-demo made a demo suite"

for p in vestrope-export vestrope-check; do
  [[ -f "$work/root/usr/share/bash-completion/completions/$p" ]] || fail "no completion for $p"
done
"$bin/vestrope-export" --database "$demo" --output "$work/MAILMRG.TXT" ||
  fail "vestrope-export failed on the demo database"
# The golden table's key: database/options/selection order, with answer
# 1 (all persons) and 2 (ID order) of F4; 112 is the start options.
python3 - "$work/MAILMRG.TXT" "$root_dir/tests/export/golden/exports.txt" demo2/112/12 <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
h = 0xcbf29ce484222325
for b in data:
  h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
got = "%x:%d" % (h, len(data))
table = dict(line.split() for line in open(sys.argv[2]))
if table[sys.argv[3]] != got:
  sys.exit("package-test: vestrope-export's file (%s) is not F4's (%s)" % (got, table[sys.argv[3]]))
PY
echo "package-test: vestrope-export on the demo gives F4's file"

lintian --fail-on error "$deb" || fail "lintian found errors in $(basename "$deb")"
echo "package-test: lintian finds no error"
