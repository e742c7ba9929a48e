"""What the hand-over keeps and how it fails: a path longer than its field
survives an edit of another field; numbers a parser would round reach
ORBELIN as the very bytes received; a state without settings is repaired
by quessal where it lies; a state file that cannot be written is named
with the reason, and a key tries again. The demo maker puts back what the
demo suite needs without overwriting anything, its printer a file named
relative to the suite."""

import json
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

MENU = "F9  RETURN to MAIN MENU"
LONG_NAME = "/home/ann/genealogy/NAME.DAT"
RESERVED_LIST = "[123456789012345678901234567890, 0.1, 1E2, -0, 1.50]"
BIG = '{"big":18446744073709551616}'


def long_slot_and_exact_numbers_reach_orbelin(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        state = h.default_state()
        state["fileNames"][2] = LONG_NAME
        text = json.dumps(state, ensure_ascii=True)
        text = text.replace('"reservedList": []', '"reservedList": ' + RESERVED_LIST)
        text = text[: text.rindex("}")] + ', "big": ' + BIG + "}"
        path = box.suite / "STATE.JSON"
        path.write_text(text, encoding="utf-8")
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            screen = term.wait_for(MENU)
            assert screen.text(6, 19, 14) == LONG_NAME[:14], screen.dump()
            term.press("F1")
            term.wait_for("Change FILE Names, then Press F1", row=25, column=24)
            term.press("Enter", "Enter")
            term.type("other.dat")
            term.wait_for("OTHER.DAT     ", row=8, column=19)
            term.press("F1")
            screen = term.wait_until(h.status_blank, "the prompt to go")
            assert screen.text(6, 19, 14) == LONG_NAME[:14], screen.dump()
            term.press("F9")
            args, received = orbelin.wait()
            assert args == [str(path)], args
            assert term.wait_exit() == 0
        names = orbelin.state()["fileNames"]
        assert names[2] == LONG_NAME, names
        assert names[4] == "OTHER.DAT     ", names
        assert b'"reservedList": ' + RESERVED_LIST.encode() in received, received
        assert b'"big": ' + BIG.encode() in received, received


def quessal_repairs_the_state_where_it_lies(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope", "quessal")
        orbelin = box.add_recorder("ORBELIN")
        silent = h.default_state()
        silent["toneFrequency"] = 0
        silent["fileNames"][6] = h.state_text(b"SLOT6")
        own = box.suite / "mine"
        own.mkdir()
        path = box.write_state(silent, name="USER.STA", directory=own)
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            args, _ = orbelin.wait()
            assert args == [str(path)], args
        kept = json.loads(path.read_text(encoding="utf-8"))
        assert kept["toneFrequency"] == 800, kept
        assert kept["fileNames"][6] == "SLOT6", kept
        assert sorted(p.name for p in box.suite.iterdir()) == ["mine"]


def unwritable_state_is_named_and_retried(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        own = box.suite / "mine"
        own.mkdir()
        path = box.write_state(h.default_state(), name="SUITE.STA", directory=own)
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            term.wait_for(MENU)
            # The directory goes while the program runs (root may write anywhere).
            shutil.rmtree(own)
            term.press("F9")
            message = "Unable to write "
            screen = term.wait_for(message, row=25, column=1)
            line = screen.text(25, 1, 78).rstrip()
            assert line.endswith("SUITE.STA: No such file or directory"), screen.dump()
            assert "PROGRAM disk" not in screen.dump(), screen.dump()
            assert term.alive()
            # Another key while nothing is put right: the same line again.
            term.press("x")
            term.wait_for(message, row=25, column=1)
            assert not orbelin.starts()
            own.mkdir()
            term.press("x")
            args, _ = orbelin.wait()
            assert args == [str(path)], args
            assert term.wait_exit() == 0
        assert json.loads(path.read_text(encoding="utf-8")) == h.default_state()


def demo_suite_is_put_back(build_bin):
    def make_demo(suite):
        subprocess.run([str(build_bin / "vestrope-demo"), str(suite)], check=True,
                       stdout=subprocess.DEVNULL)

    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        make_demo(box.suite)
        state_file = box.suite / "SUITE.STA"
        printer = box.suite / "LPT1.OUT"
        assert json.loads(state_file.read_text())["devices"]["LPT1:"] == "LPT1.OUT"
        assert printer.read_bytes() == b""
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(state_file)], cwd=box.suite)
            term.wait_for(MENU)
            h.export_all_in_id_order(term)
            term.press("F5")
            term.wait_for("ENTER  (1)SCREEN  (2)PRINTER", row=25, column=26)
            term.press("2")
            term.wait_for("END of REPORT...", row=25, column=32)
            term.press("Enter")
            term.wait_until(h.status_blank, "the listing to end")
            term.press("F9")
            orbelin.wait()
            assert term.wait_exit() == 0
        printed = printer.read_bytes()
        assert b"Tarrowmere: Mailmerge File Listing" in printed, printed[:200]

        # Made again: what is there stays as it is, what is gone comes back.
        before = {p.name: p.read_bytes() for p in box.suite.iterdir()}
        make_demo(box.suite)
        assert {p.name: p.read_bytes() for p in box.suite.iterdir()} == before
        printer.unlink()
        make_demo(box.suite)
        assert printer.read_bytes() == b""
        assert state_file.read_bytes() == before["SUITE.STA"]


def main(build_bin):
    long_slot_and_exact_numbers_reach_orbelin(build_bin)
    quessal_repairs_the_state_where_it_lies(build_bin)
    unwritable_state_is_named_and_retried(build_bin)
    demo_suite_is_put_back(build_bin)


if __name__ == "__main__":
    h.run_test(main)
