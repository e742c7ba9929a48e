"""The terminal around the program: a terminal smaller than 80 x 25 gets a
notice until it is large enough, a larger one shows the screen at the top
left, a program of the suite is found on PATH when it is not beside
vestrope, the editing keys arrive as the field editor knows them, and a
hang-up ends the program."""

import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

MENU = "F9  RETURN to MAIN MENU"


def sizes_keys_and_path(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        elsewhere = box.root / "elsewhere"
        orbelin = box.add_recorder("ORBELIN", into=elsewhere)
        path = box.write_state(h.default_state())
        with h.Terminal(width=70, height=20) as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite,
                       path=[elsewhere, "/usr/bin", "/bin"])
            screen = term.wait_for("80 x 25", row=1)
            assert not screen.contains(MENU), screen.dump()

            term.resize(80, 25)
            screen = term.wait_for(MENU, row=21, column=8)
            assert screen.text(1, 1, 1) == "\u2554", screen.dump()

            term.resize(100, 30)
            screen = term.wait_for(MENU, row=21, column=8)
            assert screen.text(1, 1, 1) == "\u2554" and screen.text(24, 79, 1) == "\u255d", screen.dump()
            assert screen.text(1, 80, 21) == " " * 21, screen.dump()
            for row in range(26, 31):
                assert screen.row(row).strip() == "", screen.dump()

            # Keys that select nothing leave the screen as it was. Were
            # Ctrl-Left not decoded, the ";" in its sequence would start F1
            # and the C below would not leave.
            before = term.screen().rows
            term.press("Escape", "C-Left", "F11", "c")
            term.type(":")
            term.press("F6")
            term.wait_until(lambda s: s.rows == before, "the screen to stay as it was")
            assert term.alive()

            # The capital C leaves like F9.
            term.type("C")
            args, _ = orbelin.wait()
            assert args == [str(path)], args
            status = term.wait_exit()
            assert status == 0, "ended with status %d" % status


def process_gone(pid):
    try:
        return Path("/proc/%d/stat" % pid).read_text().split(")")[-1].split()[0] in ("Z", "X")
    except OSError:
        return True


def hang_up_ends_the_program(build_bin):
    # A closed terminal window ends vestrope; it neither spins on the dead
    # terminal nor touches the state file.
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        box.add_recorder("ORBELIN")
        path = box.write_state(h.default_state())
        before = path.read_bytes()
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            term.wait_for(MENU)
            pid = term.program_pid()
            assert pid, "no program found in the pane"
            term.hang_up()
            deadline = time.monotonic() + h.DEFAULT_TIMEOUT
            while not process_gone(pid):
                assert time.monotonic() < deadline, "vestrope still runs after the hang-up"
                time.sleep(h.POLL_INTERVAL)
        assert path.read_bytes() == before


def editing_keys(build_bin):
    # The field editor's keys as tmux sends them, through F1's name fields.
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        path = box.write_state(h.default_state())
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            term.wait_for(MENU)
            term.press("F1")
            term.wait_for("Change FILE Names, then Press F1", row=25)
            term.press("DC", "BTab")  # NAME.DAT loses its N; to the last field
            term.type("q")
            term.press("Home", "Right", "Right")
            term.type("z")
            term.press("Tab", "Enter", "BSpace", "Up", "Left")  # down to MISC.DAT
            term.type("k")
            term.press("F1")
            screen = term.wait_for("AMZ.DAT       ", row=6, column=19)
            assert screen.text(7, 19, 14) == "ADDRESS.DAT   ", screen.dump()
            assert screen.text(8, 19, 14) == "KISC.DAT      ", screen.dump()
            assert screen.text(11, 19, 14) == "QAILMRG.TXT   ", screen.dump()
            term.press("F9")
            orbelin.wait()
            assert term.wait_exit() == 0
        names = orbelin.state()["fileNames"]
        assert names[2] == "AMZ.DAT       " and names[4] == "KISC.DAT      ", names
        assert names[11] == "QAILMRG.TXT   " and names[3] == "ADDRESS.DAT   ", names


def main(build_bin):
    sizes_keys_and_path(build_bin)
    editing_keys(build_bin)
    hang_up_ends_the_program(build_bin)


if __name__ == "__main__":
    h.run_test(main)
