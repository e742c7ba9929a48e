"""The suite's programs hand over to each other: vestrope without a state
goes to quessal, quessal writes SUITE.STA and starts ORBELIN, ORBELIN
starts vestrope, F9 comes back to ORBELIN, Q ends. A state file that is
not valid is refused with status 2 and left as it was."""

import json
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

ORBELIN_MENU = "MAIN MENU (ORBELIN)"
VESTROPE_MENU = "F9  RETURN to MAIN MENU"


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope", "quessal", "ORBELIN")
        state_file = box.suite / "SUITE.STA"

        with h.Terminal() as term:
            term.start([box.program("vestrope")], cwd=box.suite)
            screen = term.wait_for(ORBELIN_MENU)
            assert screen.text(1, 1, 3) == "\u2554\u2550\u2550", screen.dump()
            assert json.loads(state_file.read_text(encoding="utf-8")) == h.default_state()
            term.press("v")
            term.wait_for(VESTROPE_MENU)
            term.press("F9")
            term.wait_for(ORBELIN_MENU)
            term.press("q")
            assert term.wait_exit() == 0
        assert json.loads(state_file.read_text(encoding="utf-8")) == h.default_state()
        assert sorted(p.name for p in box.suite.iterdir()) == ["SUITE.STA"]

        # A state that holds no settings leads to quessal, which gives it the
        # tone and keeps the rest.
        silent = h.default_state()
        silent["toneFrequency"] = 0
        silent["fileNames"][6] = h.state_text(b"SLOT6 \xc9\x01")
        state_file.write_text(json.dumps(silent), encoding="utf-8")
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(state_file)], cwd=box.suite)
            term.wait_for(ORBELIN_MENU)
            term.press("Escape")
            assert term.wait_exit() == 0
        kept = json.loads(state_file.read_text(encoding="utf-8"))
        assert kept["toneFrequency"] == 800 and kept["toneDuration"] == 2, kept
        assert h.state_bytes(kept["fileNames"][6]) == b"SLOT6 \xc9\x01", kept

        bad = box.suite / "BAD.STA"
        text = json.dumps(dict(h.default_state(), colourFg=[7] * 11))
        bad.write_text(text, encoding="utf-8")
        with h.Terminal() as term:
            term.start([box.program("vestrope"), bad.name], cwd=box.suite)
            # The line on standard error is checked by the unit tests; a
            # program that ends at once can leave nothing on a tmux pane.
            assert term.wait_exit() == 2
        assert bad.read_text(encoding="utf-8") == text


if __name__ == "__main__":
    h.run_test(main)
