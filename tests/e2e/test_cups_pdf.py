"""The listing on a queue made like an office printer, which takes PDF: the
job is a PDF (document format application/pdf, on the queue's default
paper), whose pages read back with pdftotext hold the file destination's
lines page for page, without the printer set-up's control strings.
"cups-raw:" sends the raw bytes to that queue all the same, "cups-pdf:" a
PDF to a raw queue. Esc at a pause prints the pages drawn so far; a
scheduler that goes away mid-listing leads to the write-error handler.
The scheduler is cups_scheduler's."""

import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
import harness as h  # noqa: E402
from cups_scheduler import (  # noqa: E402
    DATE, Scheduler, list_to_printer, pause_after_first_lines, start,
    state_for, without_date, write_error_retried_then_stopped)

# Control bytes as code page 437 shows them, which a PDF page must not
# show in place of the set-up's strings: ESC, CR, LF, FF.
CONTROL_GLYPHS = ("\u2190", "\u266a", "\u25d9", "\u2640", "\x1b", "\f\f")


def forms_of(length, state):
    """The state with forms of `length` lines (80 characters wide)."""
    state["printerParams"][0] = "\u0001\u0000P" + chr(length)
    return state


def blank_date(text):
    return DATE.sub(b"Date Produced: MM-DD-YYYY", text.encode()).decode()


def text_pages(pages):
    """Each page's lines that are not blank, blanks around them left out."""
    result = [[line.strip() for line in page if line.strip()] for page in pages]
    while result and not result[-1]:
        result.pop()
    return result


def file_pages(data, start_strings, line_end, new_page):
    """The pages a printer makes of a file destination's bytes."""
    assert data.startswith(start_strings)
    body = without_date(data[len(start_strings):]).decode("cp437")
    return text_pages([page.split(line_end.decode())
                       for page in body.split(new_page.decode())])


def pdf_pages(box, data, name):
    path = box.root / (name + ".pdf")
    path.write_bytes(data)
    text = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", str(path), "-"],
                          check=True, capture_output=True, text=True).stdout
    for glyph in CONTROL_GLYPHS:
        assert glyph not in text.replace("\f", ""), (glyph, text)
    return text_pages([blank_date(page).split("\n") for page in text.split("\f")])


def page_size(box, name):
    out = subprocess.run(["pdfinfo", str(box.root / (name + ".pdf"))], check=True,
                         capture_output=True, text=True).stdout
    return next(line for line in out.splitlines() if line.startswith("Page size:"))


def next_job(cups, count):
    jobs = cups.wait_for_jobs(count)
    number = max(jobs)
    data, title = jobs[number]
    assert title == "MailMerge listing MAILMRG.TXT", title
    document_format, options = cups.attributes(number)
    return data, document_format, options


def pause_again(term):
    """Goes on from a pause, pausing again after the next line: the key
    that pauses is read when that line is out."""
    term.type("cx")
    # The next pause throws away keys typed before it: Esc must come after
    # it began to wait, which takes the program far less than this.
    time.sleep(1)
    term.wait_for("Waiting...", row=25, column=35)


def main(build_bin):
    with h.Sandbox(build_bin) as box, Scheduler(box.root / "cups") as cups:
        box.copy_programs("vestrope")
        subprocess.run([str(build_bin / "vestrope-demo"), str(box.suite)], check=True,
                       stdout=subprocess.DEVNULL)
        env = {"CUPS_SERVER": str(cups.socket), "VESTROPE_DEVICE_TIMEOUT_MS": "5000"}
        params = [h.state_bytes(p) for p in h.default_state()["printerParams"]]
        start_strings = params[1] + params[2] + params[3]

        # Forms of 6 lines, so that the demo listing takes several pages.
        with h.Terminal() as term:
            start(box, term, forms_of(6, state_for("LIST.PRN", {})), env)
            h.export_all_in_id_order(term)
            list_to_printer(term, "LIST.PRN")
        on_file = (box.suite / "LIST.PRN").read_bytes()
        expected = file_pages(on_file, start_strings, params[3], params[4])
        assert len(expected) >= 3, expected

        jobs = 0
        # The office queue takes PDF: the listing goes as pages.
        with h.Terminal() as term:
            start(box, term, forms_of(6, state_for("LPT1:", {"LPT1:": "cups:office"})), env)
            list_to_printer(term, "LPT1:")
        jobs += 1
        data, document_format, options = next_job(cups, jobs)
        assert data.startswith(b"%PDF-"), data[:40]
        assert document_format == "application/pdf", document_format
        # The queue's default paper, named to the job and on the page.
        assert "media=na_letter_8.5x11in" in options, options
        assert pdf_pages(box, data, "office") == expected, pdf_pages(box, data, "office")
        assert "612 x 792 pts" in page_size(box, "office"), page_size(box, "office")

        # cups-raw: on that queue sends the bytes a file gets.
        with h.Terminal() as term:
            start(box, term, forms_of(6, state_for("LPT1:", {"LPT1:": "cups-raw:office"})), env)
            list_to_printer(term, "LPT1:")
        jobs += 1
        data, document_format, _ = next_job(cups, jobs)
        assert document_format == "application/vnd.cups-raw", document_format
        assert without_date(data) == without_date(on_file), (data[:200], on_file[:200])

        # cups-pdf: on the raw queue sends a PDF, on the locale's paper (A4
        # in the C locale).
        with h.Terminal() as term:
            start(box, term, forms_of(6, state_for("LPT1:", {"LPT1:": "cups-pdf:capture"})), env)
            list_to_printer(term, "LPT1:")
        jobs += 1
        data, document_format, options = next_job(cups, jobs)
        assert document_format == "application/pdf", document_format
        assert "media=iso_a4_210x297mm" in options, options
        assert pdf_pages(box, data, "forced") == expected

        # Forms of 2 lines: a line a page. Esc at the pause after the second
        # page's line: the PDF holds the pages drawn until the listing
        # stopped (the heading's last line and one record more).
        with h.Terminal() as term:
            start(box, term, forms_of(2, state_for("SHORT.PRN", {})), env)
            list_to_printer(term, "SHORT.PRN")
        short = file_pages((box.suite / "SHORT.PRN").read_bytes(), start_strings, params[3],
                           params[4])
        with h.Terminal() as term:
            start(box, term, forms_of(2, state_for("LPT1:", {"LPT1:": "cups:office"})), env)
            pause_after_first_lines(term)
            pause_again(term)
            term.press("Escape")
            term.wait_for("END of REPORT...", row=25, column=32, timeout=20)
            term.press("Enter")
            term.wait_until(h.status_blank, "the stopped listing to end")
        jobs += 1
        data, document_format, _ = next_job(cups, jobs)
        assert document_format == "application/pdf", document_format
        got = pdf_pages(box, data, "stopped")
        assert len(short) > 4 and got == short[:4], (got, short[:5])

        # The scheduler goes away while the listing waits at a pause: the
        # page that ends next meets the write-error handler; a key retries,
        # Esc stops, and the program lives on.
        with h.Terminal() as term:
            start(box, term, forms_of(2, state_for("LPT1:", {"LPT1:": "cups:office"})), env)
            pause_after_first_lines(term)
            cups.stop()
            write_error_retried_then_stopped(term, "broken")


def stop_on_term(signum, frame):
    # A test run that is ended (ctest's timeout) still stops the scheduler.
    raise SystemExit(128 + signum)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, stop_on_term)
    h.run_test(main)
