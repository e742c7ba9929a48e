#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own.

The layers, their folders and what each stands on are cmake/layers.txt,
the table the build makes its libraries from. A test stands on the layer
of the folder it is in (tests/db is a db test); the test support headers
have a layer each, in the table below.
Run from anywhere: python3 scripts/check_layers.py
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# The one table of the layers, which CMakeLists.txt builds them from.
LAYER_TABLE = ROOT / "cmake" / "layers.txt"


def read_layers(path):
    """Each layer's folders under src/ and the layers right below it."""
    folders, below = {}, {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        left, colon, right = line.partition(":")
        names = left.split()
        if not colon or len(names) < 2:
            sys.exit(f"{path}:{number}: not a layer line: {line}")
        folders[names[0]] = names[1:]
        below[names[0]] = set(right.split())
    for layer, lower in below.items():
        for name in lower - below.keys():
            sys.exit(f"{path}: {layer} stands on {name}, which is no layer of the table")
    return folders, below


LAYER_FOLDERS, BELOW = read_layers(LAYER_TABLE)
# Not a library: the benchmarks, fuzz targets and tests of the whole
# program, which may include every layer.
BELOW["program"] = set(LAYER_FOLDERS)


def reach(layer, seen=None):
    seen = set() if seen is None else seen
    for lower in BELOW[layer]:
        if lower not in seen:
            seen.add(lower)
            reach(lower, seen)
    return seen


ALLOWED = {layer: reach(layer) for layer in BELOW}
FOLDER_LAYER = {folder: layer for layer, dirs in LAYER_FOLDERS.items() for folder in dirs}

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
    # The demo family's own test opens its files as the suite's programs
    # do, through the database messages.
    "demo": "suite",
}

# The demo family is the tests' real-looking database: every test whose
# layer reaches db may write its files (the export, F4's screen and
# vestrope-export check their lines against the golden digests on them).
TEST_DATA_LAYER = "demo"

# Test support: each header's own layer.
SUPPORT_LAYER = {
    "support/test_files.h": "platform",
    "support/screen_assert.h": "platform",
    "support/file_size_limit.h": "platform",
    "support/failing_allocations.h": "platform",
    "support/pdf_text.h": "platform",
    "support/sample_state.h": "state",
    "support/db_builder.h": "db",
    "support/demo_database.h": "demo",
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
        # The entry point of vestrope-labels stands on its command.
        if rest == "labels/labels_main.cpp":
            return "labelcommand", False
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
            if is_test and theirs == TEST_DATA_LAYER and "db" in may:
                continue
            if theirs not in may:
                faults.append(f"{path.relative_to(ROOT)} ({own}) includes {target} ({theirs})")
    for name in unknown:
        faults.append(f"{name}: in no layer (add its folder to cmake/layers.txt)")
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} include(s) run against the layers")
        return 1
    print(f"layer check: {len(files)} files, every include runs down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
