"""A job the scheduler ends while the listing still sends it: cancelled
in the scheduler at a pause, the raw job and the PDF job alike meet the
write-error handler at their next write (a key retries and meets it
again, Esc stops), and the program lives on. Without the question the
scheduler would take the rest of the document into a job that is gone,
and the listing would end as if it had printed.

The scheduler is cups_scheduler's."""

import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
import harness as h  # noqa: E402
from cups_scheduler import (  # noqa: E402
    Scheduler, pause_after_first_lines, start, state_for,
    write_error_retried_then_stopped)


def cancel_all(cups, queue):
    """What an operator's `cancel` does to the listing's job."""
    subprocess.run(["cancel", "-a", queue], check=True,
                   env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                        "CUPS_SERVER": str(cups.socket)})


def main(build_bin):
    with h.Sandbox(build_bin) as box, Scheduler(box.root / "cups") as cups:
        box.copy_programs("vestrope")
        subprocess.run([str(build_bin / "vestrope-demo"), str(box.suite)], check=True,
                       stdout=subprocess.DEVNULL)
        env = {"CUPS_SERVER": str(cups.socket), "VESTROPE_DEVICE_TIMEOUT_MS": "5000"}
        with h.Terminal() as term:
            start(box, term, state_for("LPT1:", {}), env)
            h.export_all_in_id_order(term)
        for queue in ("capture", "office"):
            state = state_for("LPT1:", {"LPT1:": "cups:" + queue})
            # Short pages, so that the PDF job sends a page soon after the
            # pause.
            state["printerParams"][0] = "\u0001\u0000P" + chr(12)
            with h.Terminal() as term:
                start(box, term, state, env)
                pause_after_first_lines(term)
                cancel_all(cups, queue)
                # The job is asked about at most every half second.
                time.sleep(1)
                write_error_retried_then_stopped(term, "cancelled %s" % queue)
        assert cups.jobs() == {}, sorted(cups.jobs())


def stop_on_term(signum, frame):
    # A test run that is ended (ctest's timeout) still stops the scheduler.
    raise SystemExit(128 + signum)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, stop_on_term)
    h.run_test(main)
