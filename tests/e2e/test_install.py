"""The suite as an install under any prefix has it (the package's is
/usr): vestrope and the command-line programs in bin, the suite's
stand-ins in libexec/vestrope and not among the commands. With only bin on
PATH, the whole round runs from there: vestrope without a state starts
quessal from libexec, quessal starts ORBELIN beside it, ORBELIN starts
vestrope from PATH, and F9 comes back to ORBELIN."""

import json
import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

ORBELIN_MENU = "MAIN MENU (ORBELIN)"
VESTROPE_MENU = "F9  RETURN to MAIN MENU"


def main(build_bin):
    build = Path(build_bin).resolve().parent
    cmake = shutil.which("cmake")
    assert cmake, "cmake is not on PATH"
    with h.Sandbox(build_bin) as box:
        prefix = box.root / "usr"
        subprocess.run([cmake, "--install", str(build), "--prefix", str(prefix)], check=True,
                       stdout=subprocess.DEVNULL)
        commands = sorted(p.name for p in (prefix / "bin").iterdir())
        assert commands == ["vestrope", "vestrope-check", "vestrope-demo", "vestrope-export",
                            "vestrope-labels"], commands
        stand_ins = prefix / "libexec" / "vestrope"
        assert sorted(p.name for p in stand_ins.iterdir()) == ["ORBELIN", "quessal"]

        with h.Terminal() as term:
            term.start([str(prefix / "bin" / "vestrope")], cwd=box.suite, path=[prefix / "bin"])
            term.wait_for(ORBELIN_MENU)
            term.press("v")
            term.wait_for(VESTROPE_MENU)
            term.press("F9")
            term.wait_for(ORBELIN_MENU)
            term.press("q")
            assert term.wait_exit() == 0
        state = json.loads((box.suite / "SUITE.STA").read_text(encoding="utf-8"))
        assert state == h.default_state(), state


if __name__ == "__main__":
    h.run_test(main)
