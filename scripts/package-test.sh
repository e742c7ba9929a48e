#!/usr/bin/env bash
# Builds the Debian package from a configured and built build directory
# (default build/) and checks it as a user would get it: unpacked into a
# temporary root, each program says its version and licence, the suite's
# stand-ins are in /usr/libexec/vestrope and not among the commands,
# vestrope-demo makes a demo suite in a fresh directory, vestrope-export
# (when the package has it) writes F4's file for the demo, the same bytes as
# the golden table's (tests/export/golden/exports.txt) for the demo database
# with the start options, all persons, ID order; the documents over 4 kB are
# compressed and every file is dated with the release's date; a second
# build of the same sources, in a directory of its own, gives the same
# package byte for byte; and lintian finds no error and no binary without
# Debian's hardening (its warnings and notes are shown). JOBS=N limits the
# second build's parallel jobs.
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
libexec="$work/root/usr/libexec/vestrope"

fail() { echo "package-test: $*" >&2; exit 1; }

commands=(vestrope vestrope-demo vestrope-export vestrope-check vestrope-labels)
stand_ins=(quessal ORBELIN)
[[ $(ls "$bin") == "$(printf '%s\n' "${commands[@]}" | sort)" ]] ||
  fail "/usr/bin holds $(ls "$bin" | tr '\n' ' '), not only ${commands[*]}"
for p in "${commands[@]/#/$bin/}" "${stand_ins[@]/#/$libexec/}"; do
  name=$(basename "$p")
  said=$("$p" --version) || fail "$name --version failed"
  [[ ${said%%$'\n'*} == "$name $version" ]] ||
    fail "$name --version says '${said%%$'\n'*}', not '$name $version'"
  [[ $said == *"License GPL-3.0-or-later"* ]] || fail "$name --version names no licence"
  [[ -f "$work/root/usr/share/man/man1/$name.1.gz" ]] || fail "no manual page for $name"
done
[[ -f "$work/root/usr/share/man/man5/vestrope-state.5.gz" ]] || fail "no vestrope-state(5)"
echo "package-test: ${commands[*]} in /usr/bin, ${stand_ins[*]} in /usr/libexec/vestrope;" \
  "each says version $version and its licence, and has its manual page"
[[ $(dpkg-deb -f "$deb" Suggests) == cups ]] || fail "the package does not suggest cups"
[[ $(dpkg-deb -f "$deb" Recommends) == *glabels-data* ]] ||
  fail "the package does not recommend glabels-data"

demo="$work/fresh/demo"
"$bin/vestrope-demo" "$demo" >"$work/demo.out" || fail "vestrope-demo failed"
grep -q "the demo suite is in $demo" "$work/demo.out" || fail "vestrope-demo does not say where"
for f in NAME.DAT ADDRESS.DAT MISC.DAT INDEX.DAT SELECT.WRK SUITE.STA PRINTER.TBL LPT1.OUT; do
  [[ -f "$demo/$f" ]] || fail "vestrope-demo made no $f"
done
echo "package-test: vestrope-demo made a demo suite"

for p in vestrope-export vestrope-check vestrope-labels; do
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

"$bin/vestrope-labels" --database "$demo" --sheet L7160 --output "$work/labels.pdf" ||
  fail "vestrope-labels failed on the demo database"
[[ $(head -c 5 "$work/labels.pdf") == "%PDF-" ]] || fail "vestrope-labels wrote no PDF"
pdftotext "$work/labels.pdf" - | grep -q "Mr. & Mrs. Daniel Okafor" ||
  fail "the demo's labels do not name its couple"
echo "package-test: vestrope-labels on the demo gives a sheet of labels"

# Debian's policy: a document over 4 kB is compressed (the copyright
# excepted; pictures stay as they are).
big=$(find "$work/root/usr/share/doc" -type f -size +4k ! -name '*.gz' ! -name '*.svg' ! -name copyright)
[[ -z $big ]] || fail "documents over 4 kB not compressed: $big"
# Every file of the package, and the package's own members, carry the
# release's date: SOURCE_DATE_EPOCH, or the changelog's top entry's.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l packaging/changelog -STimestamp)}
python3 - "$deb" "$epoch" <<'PY' || fail "the package holds dates that are not the release's"
import io, subprocess, sys, tarfile
deb, epoch = sys.argv[1], int(sys.argv[2])
for part in ("--fsys-tarfile", "--ctrl-tarfile"):
  data = subprocess.run(["dpkg-deb", part, deb], check=True, capture_output=True).stdout
  for member in tarfile.open(fileobj=io.BytesIO(data)):
    if member.mtime != epoch:
      sys.exit("package-test: %s is dated %d, not %d" % (member.name, member.mtime, epoch))
PY
echo "package-test: the documents over 4 kB are compressed; every file is dated $epoch"

# The same sources built again, in a directory of their own, make the
# same package.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
again="$work/again"
cmake -S "$root_dir" -B "$again" -G "$(cache CMAKE_GENERATOR)" \
  -DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" -DVESTROPE_TESTS=OFF >/dev/null
cmake --build "$again" -j "${JOBS:-$(nproc)}" >/dev/null
(cd "$again" && cpack -G DEB >/dev/null)
cmp "$deb" "$again/$(basename "$deb")" ||
  fail "a second build of the same sources gives another package (diffoscope tells where)"
echo "package-test: a second build gives the same package, byte for byte"

lintian --fail-on error "$deb" || fail "lintian found errors in $(basename "$deb")"
# Debian's hardening: every binary fortified and bound at once.
hardening=$(lintian -I "$deb" 2>/dev/null | grep -E 'hardening-no-(bindnow|fortify-functions)' || true)
[[ -z $hardening ]] || fail "binaries without Debian's hardening:"$'\n'"$hardening"
echo "package-test: lintian finds no error, and every binary is hardened"
