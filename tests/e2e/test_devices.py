"""Ports that would keep the program waiting, in a real terminal: a printer
whose reader never reads (the device timeout, made short here, leads to the
write-error message, a key retries, Esc stops) and a port with no reader at
all (the open fails at once and the question comes back). The screen shows
what is being waited on, and the program stays alive and answers keys."""

import fcntl
import os
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

MAIN_SCREEN = "F9  RETURN to MAIN MENU"
QUESTION = "ENTER  (1)SCREEN  (2)PRINTER"
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        lines = [b'%d,"Mr.","Surname","Given%03d","","1 Main Street","Town"' % (i, i) for i in range(300)]
        (box.suite / "MAILMRG.TXT").write_bytes(b"".join(line + b"\r\n" for line in lines))
        stuck = box.suite / "stuck.fifo"
        absent = box.suite / "absent.fifo"
        os.mkfifo(stuck)
        os.mkfifo(absent)
        reader = os.open(stuck, os.O_RDONLY | os.O_NONBLOCK)
        try:
            fcntl.fcntl(reader, F_SETPIPE_SZ, 4096)
            (box.root / "MAILMRG.TXT").write_bytes((box.suite / "MAILMRG.TXT").read_bytes())
            state = h.default_state()
            # Relative paths: taken in the state file's directory, not the
            # working directory.
            state["devices"] = {"COM1:": "stuck.fifo", "COM2:": "absent.fifo"}

            state["fileNames"][0] = "COM1:".ljust(14)
            path = box.write_state(state)
            with h.Terminal() as term:
                term.start([box.program("vestrope"), str(path)], cwd=box.root,
                           env={"VESTROPE_DEVICE_TIMEOUT_MS": "1000"})
                term.wait_for(MAIN_SCREEN)
                term.press("F5")
                term.wait_for(QUESTION, row=25, column=26)
                term.press("2")
                term.wait_for("Error writing to COM1:", row=25, column=28)
                term.press("r")  # the retry times out again
                term.wait_gone("Error writing to COM1:")
                term.wait_for("Error writing to COM1:", row=25, column=28)
                term.press("Escape")
                term.wait_for("END of REPORT...", row=25, column=32)
                term.press("Enter")
                term.wait_until(h.status_blank, "the listing to end")
                assert term.alive()

            # No reader at all: the open fails at once.
            state["fileNames"][0] = "COM2:".ljust(14)
            path = box.write_state(state)
            with h.Terminal() as term:
                term.start([box.program("vestrope"), str(path)], cwd=box.root)
                term.wait_for(MAIN_SCREEN)
                term.press("F5")
                term.wait_for(QUESTION, row=25, column=26)
                term.press("2")
                term.wait_for("Unable to open file COM2:", row=25, column=26)
                term.press("Enter")
                term.wait_for(QUESTION, row=25, column=26)
                term.press("Escape")
                term.wait_until(h.status_blank, "the listing to be given up")
                assert term.alive()
        finally:
            os.close(reader)


if __name__ == "__main__":
    h.run_test(main)
