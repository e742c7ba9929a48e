"""No option of vestrope-export or vestrope-labels writes over a file of
the suite: the database's five files, the suite state, the printer
set-up table, another suite state under any name, and the files of
another database, named straight or through a symbolic link. Each run
is refused with one line and status 1, whatever it was to write (a test
sheet, an envelope, columns), the file is as it was and nothing is left
beside it."""

import os
import subprocess
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

SUITE_FILES = ("NAME.DAT", "ADDRESS.DAT", "MISC.DAT", "INDEX.DAT", "SELECT.WRK", "SUITE.STA",
               "PRINTER.TBL")


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        suite, other = box.suite, box.root / "other"
        for d in (suite, other):
            subprocess.run([str(build_bin / "vestrope-demo"), str(d)], check=True,
                           stdout=subprocess.DEVNULL)
        os.rename(other / "SUITE.STA", other / "saved.sta")
        env = {"HOME": str(box.root), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        links = box.root / "links"
        links.mkdir()
        targets = [suite / name for name in SUITE_FILES]
        targets += [other / "saved.sta", other / "NAME.DAT", other / "PRINTER.TBL"]
        for i, target in enumerate(list(targets)):
            link = links / ("l%d.pdf" % i)
            link.symlink_to(target)
            targets.append(link)
        before = {t: t.read_bytes() for t in targets}
        listing = lambda: sorted(os.listdir(suite)) + sorted(os.listdir(other))  # noqa: E731
        names = listing()

        export, labels = str(build_bin / "vestrope-export"), str(build_bin / "vestrope-labels")
        runs = [[export], [export, "--list-columns"], [export, "-f", "vcard"],
                [labels], [labels, "--test-sheet"], [labels, "--test-sheet", "--sheet", "5160"],
                [labels, "--envelope", "DL"]]
        for program in runs:
            for database in (["SUITE.STA"], ["-d", "."], []):
                for target in targets:
                    args = [*program, *database, "-o", str(target)]
                    r = subprocess.run(args, cwd=suite, env=env, capture_output=True,
                                       timeout=h.DEFAULT_TIMEOUT)
                    assert r.returncode == 1, (args, r.returncode, r.stderr)
                    said = r.stderr.decode()
                    assert said.count("\n") == 1 and said.endswith(" not written over it\n"), (
                        args, said)
                    assert target.read_bytes() == before[target], args
                    assert listing() == names, (args, listing())


if __name__ == "__main__":
    h.run_test(main)
