"""The suite runs in its state file's directory: vestrope started from
another directory, with the command vestrope-demo prints, finds the
database beside the state at F4 and writes the export file there, while
the names stay as they were typed."""

import json
import re
import subprocess
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

MENU = "F9  RETURN to MAIN MENU"


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope", "vestrope-demo")
        orbelin = box.add_recorder("ORBELIN")
        demo = box.root / "d2"
        made = subprocess.run([box.program("vestrope-demo"), str(demo)], check=True, text=True,
                              capture_output=True, env={"PATH": "/usr/bin:/bin"})
        command = re.search(r"start it with: (.*)\n$", made.stdout).group(1)
        assert command == "%s %s" % (box.program("vestrope"), demo / "SUITE.STA"), made.stdout
        state = demo / "SUITE.STA"
        names = json.loads(state.read_text())["fileNames"]
        elsewhere = box.suite
        with h.Terminal() as term:
            term.start(["/bin/sh", "-c", command], cwd=elsewhere)
            term.wait_for(MENU)
            term.press("F4")
            term.wait_for("Export:  1) ALL Records   2) SELECTed Records", row=25, column=18)
            term.press("1")
            term.wait_for("Select:  1)INDEXed Sequence  2)ID # Sequence", row=25, column=19)
            term.press("2")
            term.wait_for("Export Finished at ", row=25, column=29)
            term.press("Enter")
            term.wait_until(lambda s: "Export Finished" not in s.row(25), "the menu")
            data = (demo / "MAILMRG.TXT").read_bytes()
            assert data.startswith(b'1,"Mr. & Mrs.","Ashdown","Harold James"'), data
            assert list(elsewhere.iterdir()) == [], list(elsewhere.iterdir())
            # F1 shows the names as held, not where they were found.
            term.press("F1")
            screen = term.wait_for("Change FILE Names, then Press F1", row=25)
            assert screen.text(6, 19, 14) == "NAME.DAT      ", screen.dump()
            term.press("F1")
            term.wait_gone("Change FILE Names", row=25)
            term.press("F9")
            args, _ = orbelin.wait()
            assert args == [str(state)], args
            assert term.wait_exit() == 0
        assert orbelin.state()["fileNames"] == names


if __name__ == "__main__":
    h.run_test(main)
