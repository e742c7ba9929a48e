"""Every program of the suite answers --help and --version, refuses an
unknown option with its usage, and takes a state file whose name starts
with a dash after --. The help lists what the program's man page says
of its options, and --version says the project's version, the copyright
and the licence, as GNU tools do (the command-line programs too)."""

import re
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

ENV = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "TERM": "tmux-256color"}
ROOT = Path(__file__).resolve().parents[2]
PROGRAMS = {"vestrope": "[STATEFILE]", "quessal": "[STATEFILE]", "ORBELIN": "STATEFILE",
            "vestrope-demo": "DIRECTORY"}


def run(build_bin, *args, cwd=None, env=None):
    return subprocess.run([str(Path(build_bin) / args[0]), *args[1:]], cwd=cwd,
                          env=dict(ENV, **(env or {})),
                          stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=h.DEFAULT_TIMEOUT)


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(vestrope VERSION ([0-9.]+)", text).group(1)


def version_text(name):
    return ("%s %s\n"
            "Copyright (C) 2026 the vestrope developers\n"
            "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n" % (name, project_version()))


def help_and_version(build_bin):
    for name in list(PROGRAMS) + ["vestrope-export", "vestrope-check", "vestrope-labels"]:
        for option in ("-V", "--version"):
            got = run(build_bin, name, option)
            assert (got.returncode, got.stdout, got.stderr) == (0, version_text(name), ""), got
    for name, operands in PROGRAMS.items():
        usage = "Usage: %s [OPTION]... %s\n" % (name, operands)
        for option in ("-h", "--help"):
            got = run(build_bin, name, option)
            assert got.returncode == 0 and got.stderr == "", (name, got)
            assert got.stdout.startswith(usage), (name, got.stdout)
            for line in ("-h, --help", "-V, --version", "Exit status:"):
                assert line in got.stdout, (name, line, got.stdout)
        got = run(build_bin, name, "--bogus")
        assert got.returncode == 2 and got.stdout == "", (name, got)
        assert got.stderr == ("%s: unrecognized option '--bogus'\n%sTry '%s --help' for more "
                              "information.\n" % (name, usage, name)), (name, got.stderr)
        # GNU's reading: a prefix names its option, which takes no value.
        got = run(build_bin, name, "--he")
        assert got.returncode == 0 and got.stdout.startswith(usage), (name, got)
        got = run(build_bin, name, "--help=foo")
        assert got.returncode == 2 and got.stderr.startswith(
            "%s: option '--help' doesn't allow an argument\n" % name), (name, got)


def man_pages_show_the_same_options(build_bin):
    for name in PROGRAMS:
        page = (ROOT / "docs" / "man" / ("%s.1.scd" % name)).read_text()
        for option in ("*-h*, *--help*", "*-V*, *--version*", "*--*\n"):
            assert option in page, (name, option)
        synopsis = page.split("# SYNOPSIS", 1)[1].split("# DESCRIPTION", 1)[0]
        operands = re.sub(r"([A-Z]+)", r"_\1_", PROGRAMS[name])
        assert operands in synopsis, (name, synopsis)


def dash_names_after_the_double_dash(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope", "ORBELIN")
        box.write_state(h.default_state(), name="-old.sta")
        for name in ("vestrope", "ORBELIN"):
            # The state is read before the terminal is looked for: a file
            # taken as the state gets as far as the missing terminal.
            got = run(box.bin, name, "--", "-old.sta", cwd=box.suite)
            assert "option" not in got.stderr, (name, got)
            assert "terminal" in got.stderr, (name, got)
            got = run(box.bin, name, "-old.sta", cwd=box.suite)
            assert got.returncode == 2, got
            assert got.stderr.startswith("%s: invalid option -- 'o'\n" % name), got
            missing = run(box.bin, name, "--", "-none.sta", cwd=box.suite)
            assert missing.returncode == 2, missing
            assert missing.stderr == ("%s: -none.sta: cannot be read: No such file or directory\n"
                                      % name), missing


def demo_says_where(build_bin):
    with h.Sandbox(build_bin) as box:
        where = box.root / "new" / "demo"
        got = run(build_bin, "vestrope-demo", str(where))
        assert got.returncode == 0, got
        # The built program is not on PATH: the command names it by its path.
        built = Path(build_bin).resolve() / "vestrope"
        assert got.stdout.endswith("vestrope-demo: the demo suite is in %s; start it with: "
                                   "%s %s\n" % (where, built, where / "SUITE.STA")), got.stdout
        assert (where / "SUITE.STA").is_file() and (where / "NAME.DAT").is_file()
        # On PATH it is named by its name; a path with a blank is quoted.
        spaced = box.root / "my demo"
        got = run(build_bin, "vestrope-demo", str(spaced),
                  env={"PATH": "%s:/usr/bin:/bin" % Path(build_bin).resolve()})
        assert got.returncode == 0, got
        assert got.stdout.endswith("start it with: vestrope '%s'\n" % (spaced / "SUITE.STA")), \
            got.stdout


def main(build_bin):
    help_and_version(build_bin)
    man_pages_show_the_same_options(build_bin)
    dash_names_after_the_double_dash(build_bin)
    demo_says_where(build_bin)


if __name__ == "__main__":
    h.run_test(main)
