#!/usr/bin/env bash
# Builds the programs and starts vestrope on the demo suite in demo/:
# a suite state and a small database made by the project. Files already
# in demo/ are never overwritten, so changes made there are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vestrope quessal ORBELIN vestrope-demo

mkdir -p demo
cd demo
# The database, the default suite state, the printer set-up table and the
# printer's file LPT1.OUT, each only when not there yet: a demo whose
# printer file was deleted gets it back, and nothing there is overwritten.
"$root/build/bin/vestrope-demo" .
exec "$root/build/bin/vestrope" SUITE.STA
