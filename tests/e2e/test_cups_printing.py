"""The listing on a printer reached through a real CUPS scheduler that the
test runs itself: a private cupsd in the foreground, its configuration and
spool in the test's directory, listening only on a Unix socket there, with
raw queues whose device is a capture backend of this test. The captured job
holds exactly the bytes a file destination receives; a job that never got a
byte is cancelled; a listing stopped with Esc prints what was sent; an
unknown, stopped or rejecting queue cannot be opened; a scheduler that goes
away mid-listing leads to the write-error handler, and the program lives on.

The scheduler is cups_scheduler's."""

import signal
import subprocess
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402
from cups_scheduler import (  # noqa: E402
    QUESTION, Scheduler, list_to_printer, pause_after_first_lines, refused, start,
    state_for, without_date, write_error_retried_then_stopped)


def main(build_bin):
    with h.Sandbox(build_bin) as box, Scheduler(box.root / "cups") as cups:
        box.copy_programs("vestrope")
        subprocess.run([str(build_bin / "vestrope-demo"), str(box.suite)], check=True,
                       stdout=subprocess.DEVNULL)
        env = {"CUPS_SERVER": str(cups.socket), "VESTROPE_DEVICE_TIMEOUT_MS": "5000"}
        printer = {"LPT1:": "cups:capture"}

        # The same listing into a file, for the bytes a printer must get.
        with h.Terminal() as term:
            start(box, term, state_for("LIST.PRN", printer), env)
            h.export_all_in_id_order(term)
            list_to_printer(term, "LIST.PRN")
        on_file = (box.suite / "LIST.PRN").read_bytes()
        state = h.default_state()
        params = [h.state_bytes(p) for p in state["printerParams"]]
        start_strings = params[1] + params[2] + params[3]
        assert on_file.startswith(start_strings) and on_file.endswith(params[3] + params[4])

        with h.Terminal() as term:
            # No start strings and the width question left with Esc: the
            # job never gets a byte and is cancelled.
            silent = state_for("LPT1:", printer)
            silent["printerParams"] = ["\u0001\u0000NB", "", "", "", "\f", "      "]
            start(box, term, silent, env)
            term.press("F5")
            term.wait_for(QUESTION, row=25, column=26)
            term.press("2")
            term.wait_for("but line width is 79...continue? (Y/N)", row=25, timeout=20)
            term.press("Escape")
            term.wait_until(h.status_blank, "the width question to be left")
        with h.Terminal() as term:
            start(box, term, state_for("LPT1:", printer), env)
            list_to_printer(term, "LPT1:")
        # Jobs of one queue print in turn: once the listing's job is out,
        # the cancelled one, created before it, would have been too.
        jobs = cups.wait_for_jobs(1)
        assert len(jobs) == 1, sorted(jobs)
        data, title = next(iter(jobs.values()))
        assert title == "MailMerge listing MAILMRG.TXT", title
        assert without_date(data) == without_date(on_file), (data[:200], on_file[:200])

        # "cups:" alone: the default destination. Esc at the pause: what
        # was sent is printed, the last page still ejected.
        with h.Terminal() as term:
            start(box, term, state_for("LPT1:", {"LPT1:": "cups:"}), env)
            pause_after_first_lines(term)
            term.press("Escape")
            term.wait_for("END of REPORT...", row=25, column=32, timeout=20)
            term.press("Enter")
            term.wait_until(h.status_blank, "the stopped listing to end")
        jobs = cups.wait_for_jobs(2)
        data, title = jobs[max(jobs)]
        assert title == "MailMerge listing MAILMRG.TXT", title
        body = on_file[len(start_strings):-len(params[4])]
        line = 80 + len(params[3])
        sent = data[len(start_strings):-len(params[4])]
        # The heading, and the record lines up to the one after the pause.
        assert data.startswith(start_strings) and data.endswith(params[4]), data[-40:]
        assert len(sent) % line == 0 and 4 * line <= len(sent) < len(body), (len(sent), len(body))
        assert without_date(sent) == without_date(body[:len(sent)])

        # Queues that cannot take the job: the message and the question.
        for queue in ("no_such_queue", "stopped", "rejecting"):
            with h.Terminal() as term:
                start(box, term, state_for("COM1:", {"COM1:": "cups:" + queue}), env)
                refused(term, "COM1:")
        assert len(cups.jobs()) == 2

        # The scheduler goes away while the listing waits at a pause: the
        # next line meets the write-error handler; a key retries, Esc stops.
        with h.Terminal() as term:
            start(box, term, state_for("LPT1:", printer), env)
            pause_after_first_lines(term)
            cups.stop()
            write_error_retried_then_stopped(term, "broken")

            # With no scheduler at all the printer cannot be opened.
            refused(term, "LPT1:")


def stop_on_term(signum, frame):
    # A test run that is ended (ctest's timeout) still stops the scheduler.
    raise SystemExit(128 + signum)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, stop_on_term)
    h.run_test(main)
