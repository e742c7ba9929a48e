"""The bash completions of vestrope-export, vestrope-check and vestrope-labels, sourced in
a plain bash: the options, the formats and other values, the column names
of a comma list, and files and directories where those are asked for."""

import subprocess
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]


def complete(program, words, cwd, env=None):
    function = "_" + program.replace("-", "_")
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); '
              '%s; printf "%%s\\n" "${COMPREPLY[@]}"' % function)
    run = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash",
                          str(ROOT / "completion" / program), program, *words],
                         cwd=cwd, capture_output=True, text=True, timeout=h.DEFAULT_TIMEOUT,
                         env=env)
    assert run.returncode == 0 and run.stderr == "", run
    return sorted(line for line in run.stdout.splitlines() if line)


def main(build_bin):
    with tempfile.TemporaryDirectory() as work:
        Path(work, "out.csv").write_text("")
        Path(work, "db").mkdir()
        cases = [
            ("vestrope-export", ["--format", ""], ["csv", "gedcom", "json", "jsonl", "mailmerge", "tsv",
                                                 "vcard"]),
            ("vestrope-export", ["-f", "j"], ["json", "jsonl"]),
            ("vestrope-export", ["--format", "=", "m"], ["mailmerge"]),
            ("vestrope-export", ["--selection", ""], ["all", "saved"]),
            ("vestrope-export", ["-r", ""], ["id", "index"]),
            ("vestrope-export", ["--dates", "d"], ["digits"]),
            ("vestrope-export", ["--vcard-version", ""], ["3.0", "4.0"]),
            ("vestrope-export", ["--inc"], ["--include-deceased"]),
            ("vestrope-export", ["--max-age", ""], []),
            ("vestrope-export", ["--columns", "a"], ["address", "all"]),
            ("vestrope-export", ["-c", "dates,h"], ["dates,husband-surname"]),
            ("vestrope-export", ["-c", "dates,n"], []),
            ("vestrope-export", ["--no"], ["--no-header"]),
            ("vestrope-export", ["--li"], ["--list-columns"]),
            ("vestrope-export", ["--de"], ["--delimiter"]),
            ("vestrope-export", ["--delimiter", ""], []),
            ("vestrope-export", ["-o", "ou"], ["out.csv"]),
            ("vestrope-export", ["-d", ""], ["db"]),
            ("vestrope-export", [""], ["db", "out.csv"]),
            ("vestrope-check", ["--j"], ["--json"]),
            ("vestrope-check", ["--database", ""], ["db"]),
            ("vestrope-check", ["--database", "=", "d"], ["db"]),
            ("vestrope-labels", ["--names", ""], ["both", "husband"]),
            ("vestrope-labels", ["--envelope", "C"], ["C4", "C5", "C6"]),
            ("vestrope-labels", ["--align", "=", "t"], ["top"]),
            ("vestrope-labels", ["--inc"], ["--include-deceased"]),
            ("vestrope-labels", ["--from", "ou"], ["out.csv"]),
            ("vestrope-labels", ["--max-age", ""], []),
        ]
        for program, words, expected in cases:
            got = complete(program, words, work)
            assert got == expected, (program, words, got)
        # The sheets come from the program's own list: the built-in ones
        # at least, whatever the machine's template files add.
        env = {"PATH": "%s:/usr/bin:/bin" % Path(build_bin).resolve(), "HOME": work}
        got = complete("vestrope-labels", ["--sheet", "516"], work, env)
        assert {"5160", "5161", "5162", "5163", "5164"} <= set(got), got
        assert all(name.startswith("516") for name in got), got


if __name__ == "__main__":
    h.run_test(main)
