"""The steps the printing tests share, over the harness's private CUPS
scheduler (`harness.Scheduler`: a cupsd in the foreground, its
configuration and spool in the test's directory, listening only on a Unix
socket there, its queues' device a capture backend that keeps each job
whole with its title, its document format and its options).

Queues: "capture" (raw, the server's default destination), "stopped" and
"rejecting" (raw, cannot take a job), and "office", made like an office
printer that takes PDF."""

import re
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

MAIN_SCREEN = "F9  RETURN to MAIN MENU"
QUESTION = "ENTER  (1)SCREEN  (2)PRINTER"
Scheduler = h.Scheduler


DATE = re.compile(rb"Date Produced: (\d\d-\d\d-\d{4})")


def without_date(data):
    """The listing with its date blanked, so two listings on either side of
    a midnight still compare."""
    return DATE.sub(b"Date Produced: MM-DD-YYYY", data)


def start(box, term, state, env=None):
    path = box.write_state(state)
    term.start([box.program("vestrope"), str(path)], cwd=box.suite, env=env)
    term.wait_for(MAIN_SCREEN)


def state_for(destination, devices):
    state = h.default_state()
    state["fileNames"][0] = destination.ljust(14)
    state["devices"] = devices
    return state


def list_to_printer(term, device):
    term.press("F5")
    term.wait_for(QUESTION, row=25, column=26)
    term.press("2")
    screen = term.wait_for("END of REPORT...", row=25, column=32, timeout=20)
    assert screen.contains(MAIN_SCREEN), screen.dump()
    term.press("Enter")
    term.wait_until(h.status_blank, "the listing on %s to end" % device)


def refused(term, device):
    term.press("F5")
    term.wait_for(QUESTION, row=25, column=26)
    term.press("2")
    term.wait_for("Unable to open file %s" % device, row=25, column=26, timeout=20)
    term.press("Enter")
    term.wait_for(QUESTION, row=25, column=26)
    term.press("Escape")
    term.wait_until(h.status_blank, "the listing to be given up")
    assert term.alive()


def pause_after_first_lines(term):
    """F5, 2 with a key typed ahead: the listing pauses after its first line."""
    term.press("F5")
    term.wait_for(QUESTION, row=25, column=26)
    term.type("2x")
    term.wait_for("Waiting...", row=25, column=35, timeout=20)


def write_error_retried_then_stopped(term, what):
    """The listing, let go on after a pause, meets the write-error
    handler; a key retries and meets it again, Esc stops, and the program
    is back on its main screen."""
    term.press("c")
    term.wait_for("Error writing to LPT1:", row=25, column=28, timeout=20)
    term.press("r")
    term.wait_for("Error writing to LPT1:", row=25, column=28, timeout=20)
    term.press("Escape")
    term.wait_for("END of REPORT...", row=25, column=32, timeout=20)
    term.press("Enter")
    screen = term.wait_until(h.status_blank, "the %s listing to end" % what)
    assert screen.contains(MAIN_SCREEN), screen.dump()
    assert term.alive(), what
