"""The terminal around the program: a terminal smaller than 80 x 25 gets a
notice until it is large enough, a larger one shows the screen at the top
left, a program of the suite is found on PATH when it is not beside
vestrope, the editing keys arrive as the field editor knows them, and a
hang-up ends the program. Keys pressed in a small window wait for the
screen; a TERM that does not match still has its F-keys and, without
colours, its fields; no terminal or an unknown TERM is refused at once; a
printer whose reader goes away is a write error; SIGTERM gives the
terminal back."""

import os
import signal
import subprocess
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


def keys_wait_in_a_small_window(build_bin):
    # Keys pressed while the notice shows act only once the screen shows.
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        box.add_recorder("ORBELIN")
        path = box.write_state(h.default_state())
        with h.Terminal(width=60, height=20) as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            screen = term.wait_for("(now 60 x 20)", row=2, column=1)
            assert screen.row(1).rstrip() == "Make the terminal at least 80 x 25 to see the screen", \
                screen.dump()
            term.press("F1")
            term.type("z")
            time.sleep(0.5)
            screen = term.screen()
            assert not screen.contains("Change FILE Names") and not screen.contains("ZAME"), \
                screen.dump()
            assert term.alive()
            term.resize(80, 25)
            screen = term.wait_for("ZAME.DAT", row=6, column=19)
            assert screen.contains("Change FILE Names, then Press F1", row=25), screen.dump()


def a_mismatched_terminal_type_keeps_f_keys_and_fields(build_bin):
    # TERM=vt100 inside tmux: tmux's own F-key sequences still arrive as
    # F-keys, and without colours the fields still stand out.
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        path = box.write_state(h.default_state())
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite, env={"TERM": "vt100"})
            term.wait_for(MENU)
            term.press("F1")
            screen = term.wait_for("Change FILE Names, then Press F1", row=25)
            field, label = screen.style(6, 19), screen.style(6, 5)
            assert field.reverse and not label.reverse, (field, label, screen.dump())
            term.press("F1")
            term.wait_gone("Change FILE Names", row=25)
            term.press("F9")
            args, _ = orbelin.wait()
            assert args == [str(path)], args
            assert term.wait_exit() == 0


def with_stderr_into(path, argv):
    """argv run with its standard error going to `path` (what a pane shows
    just before its program ends is not always kept)."""
    return ["/bin/sh", "-c", 'err="$1"; shift; exec "$@" 2>"$err"', "sh", path] + list(argv)


def vestrope_pid(term):
    pid = term.program_pid()
    for _ in range(2):
        if pid is None or Path("/proc/%d/comm" % pid).read_text().strip() == "vestrope":
            return pid
        children = Path("/proc/%d/task/%d/children" % (pid, pid)).read_text().split()
        pid = int(children[0]) if children else None
    return pid


def no_terminal_or_an_unknown_one_is_refused(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        path = box.write_state(h.default_state())
        before = path.read_bytes()
        err = box.root / "err"
        with h.Terminal() as term:
            term.start(with_stderr_into(err, [box.program("vestrope"), path]), cwd=box.suite,
                       env={"TERM": "nosuchterm"})
            assert term.wait_exit() == 2
        assert err.read_text() == 'vestrope: TERM "nosuchterm" is not known to this system\'s terminfo\n'
        out = box.root / "screen.out"
        with h.Terminal() as term:
            term.start(with_stderr_into(err, ["/bin/sh", "-c", 'exec "$0" "$1" > "$2"',
                                              box.program("vestrope"), path, out]),
                       cwd=box.suite)
            assert term.wait_exit() == 2
        assert err.read_text() == "vestrope: standard output is not a terminal\n"
        assert out.read_bytes() == b""
        assert path.read_bytes() == before


def a_printer_whose_reader_quits(build_bin):
    # LPT1: is a FIFO whose reader takes 300 bytes and goes: a write error
    # the listing reports and survives, not the end of the program.
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        fifo = box.root / "printer.fifo"
        os.mkfifo(fifo)
        line = b'1,"Mr.","Surname","Given","","(555) 123-4567","1 Main Street","","Town"'
        (box.suite / "MAILMRG.TXT").write_bytes((line + b"\r\n") * 2000)
        state = h.default_state()
        state["devices"]["LPT1:"] = str(fifo)
        path = box.write_state(state)
        reader = subprocess.Popen([sys.executable, "-c",
                                   "import sys; f = open(sys.argv[1], 'rb'); f.read(300)", str(fifo)])
        try:
            with h.Terminal() as term:
                term.start([box.program("vestrope"), str(path)], cwd=box.suite)
                term.wait_for(MENU)
                term.press("F5")
                term.wait_for("ENTER  (1)SCREEN  (2)PRINTER", row=25)
                term.press("2")
                term.wait_for("Error writing to LPT1:...", row=25, timeout=20)
                assert term.alive()
                term.press("Escape")
                term.wait_for("END of REPORT...", row=25)
                term.press("Enter")
                screen = term.wait_until(h.status_blank, "the listing to end")
                assert screen.contains(MENU), screen.dump()
                term.press("F9")
                orbelin.wait()
                assert term.wait_exit() == 0
                assert term.terminal_restored()
        finally:
            reader.wait(timeout=10)


def sigterm_gives_the_terminal_back(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        path = box.write_state(h.default_state())
        before = path.read_bytes()
        err = box.root / "err"
        with h.Terminal() as term:
            term.start(with_stderr_into(err, [box.program("vestrope"), path]), cwd=box.suite)
            term.wait_for(MENU)
            assert not term.terminal_restored(timeout=0)
            os.kill(vestrope_pid(term), signal.SIGTERM)
            assert term.wait_exit() == 128 + signal.SIGTERM
            assert term.terminal_restored()
        assert err.read_text() == "vestrope: stopped by SIGTERM; the state was not handed on\n"
        assert path.read_bytes() == before
        assert orbelin.starts() == []

def ctrl_c_leaves_a_window_of_80_by_24(build_bin):
    # The size of a new terminal window: one row short of the screen.
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        path = box.write_state(h.default_state())
        before = path.read_bytes()
        err = box.root / "err"
        with h.Terminal(width=80, height=24) as term:
            term.start(with_stderr_into(err, [box.program("vestrope"), path]), cwd=box.suite)
            screen = term.wait_for("or press Ctrl-C to leave", row=3, column=1)
            assert screen.row(1).rstrip() == \
                "Make the terminal at least 80 x 25 to see the screen (now 80 x 24)", screen.dump()
            term.press("F1", "Escape")
            time.sleep(0.3)
            assert term.alive()
            term.press("C-c")
            assert term.wait_exit() == 1
            assert term.terminal_restored()
        assert err.read_text() == \
            "vestrope: left with Ctrl-C while the window was too small; the state was not handed on\n"
        assert path.read_bytes() == before
        assert orbelin.starts() == []

def main(build_bin):
    sizes_keys_and_path(build_bin)
    editing_keys(build_bin)
    hang_up_ends_the_program(build_bin)
    keys_wait_in_a_small_window(build_bin)
    a_mismatched_terminal_type_keeps_f_keys_and_fields(build_bin)
    no_terminal_or_an_unknown_one_is_refused(build_bin)
    a_printer_whose_reader_quits(build_bin)
    sigterm_gives_the_terminal_back(build_bin)
    ctrl_c_leaves_a_window_of_80_by_24(build_bin)


if __name__ == "__main__":
    h.run_test(main)
