#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own.

The layers, from the ground up, and what each may include besides itself.
A test, benchmark or fuzz target stands on the layer of the folder it is in
(tests/db is a db test); the test support headers have a layer each.
Run from anywhere: python3 scripts/check_layers.py
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Each layer and the layers right below it, as CMakeLists.txt links them;
# a layer may include every layer it reaches down through these.
BELOW = {
    "platform": set(),
    "printing": {"platform"},
    "terminal": {"platform"},
    "state": {"platform"},
    "db": {"platform"},
    "export": {"db"},
    "mailing": {"export"},
    "ui": {"state"},
    "forms": {"ui"},
    "commands": {"forms", "export"},
    "app": {"commands", "db", "terminal", "printing", "paper"},
    "cli": {"mailing", "export", "state"},
    # Pages drawn into PDF, and the label sheets placed on them.
    "paper": {"platform"},
    "labels": {"paper", "export"},
    # The stand-ins, and the demo maker that writes a set-up table.
    "suite": {"ui", "terminal", "commands"},
    # Not a library: the benchmarks, fuzz targets and tests of the whole.
    "program": {"app", "suite", "cli"},
}


def reach(layer, seen=None):
    seen = set() if seen is None else seen
    for lower in BELOW[layer]:
        if lower not in seen:
            seen.add(lower)
            reach(lower, seen)
    return seen


ALLOWED = {layer: reach(layer) for layer in BELOW}
FOLDER_LAYER = {
    "platform": "platform",
    "platform/fake": "platform",
    "platform/printing": "printing",
    "platform/terminal": "terminal",
    "state": "state",
    "db": "db",
    "export": "export",
    "mailing": "mailing",
    "ui": "ui",
    "forms": "forms",
    "settings": "commands",
    "listing": "commands",
    "app": "app",
    "cli": "cli",
    "suite": "suite",
    "paper": "paper",
    "labels": "labels",
}

# A test stands on the layer of the folder it is in (tests/db is a db
# test) and may use the test support of that layer or below. The core
# layers' tests (platform, state, db, export, mailing, cli) build into a
# program of their own without the screen program, so they keep to their
# layer; the screen program's tests (ui, forms, commands) drive their code
# through its main screen and menu loop, so they stand on app.
TEST_STANDS_ON = {
    "ui": "app",
    "forms": "app",
    "commands": "app",
}

# Test support: each header's own layer.
SUPPORT_LAYER = {
    "support/test_files.h": "platform",
    "support/screen_assert.h": "platform",
    "support/file_size_limit.h": "platform",
    "support/failing_allocations.h": "platform",
    "support/pdf_text.h": "platform",
    "support/sample_state.h": "state",
    "support/db_builder.h": "db",
    "support/demo_database.h": "db",
    "support/setup_table_builder.h": "commands",
    "support/main_screen_fixture.h": "ui",
    "support/settings_fixture.h": "app",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of_path(rel: str):
    """The layer of a header named as included ("db/records.h")."""
    if rel in SUPPORT_LAYER:
        return SUPPORT_LAYER[rel]
    parts = rel.split("/")
    for depth in (2, 1):
        key = "/".join(parts[:depth])
        if len(parts) > depth and key in FOLDER_LAYER:
            return FOLDER_LAYER[key]
    return None


def layer_of_file(path: pathlib.Path):
    rel = path.relative_to(ROOT).as_posix()
    top, _, rest = rel.partition("/")
    if top == "src":
        if rest == "main.cpp":
            return "app", False
        return layer_of_path(rest), False
    if top == "tests":
        if rest.startswith("support/"):
            header = "support/" + rest[len("support/"):].replace(".cpp", ".h")
            return SUPPORT_LAYER.get(header), True
        # Tests of the whole program stand on top.
        own = layer_of_path(rest) or "program"
        return TEST_STANDS_ON.get(own, own), True
    # Benchmarks and fuzz targets measure the whole program.
    return "program", True


def main() -> int:
    faults = []
    unknown = []
    files = [p for d in ("src", "tests", "bench", "fuzz") for p in (ROOT / d).rglob("*")
             if p.suffix in (".h", ".cpp")]
    for path in sorted(files):
        own, is_test = layer_of_file(path)
        if own is None:
            unknown.append(path.relative_to(ROOT).as_posix())
            continue
        may = ALLOWED[own] | {own}
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            if not is_test and target.startswith("support/"):
                faults.append(f"{path.relative_to(ROOT)}: includes test support {target}")
                continue
            theirs = layer_of_path(target)
            if theirs is None:
                # A header beside the file, or one of the tests' own fixtures.
                continue
            if theirs not in may:
                faults.append(f"{path.relative_to(ROOT)} ({own}) includes {target} ({theirs})")
    for name in unknown:
        faults.append(f"{name}: in no layer (add its folder to scripts/check_layers.py)")
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} include(s) run against the layers")
        return 1
    print(f"layer check: {len(files)} files, every include runs down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
