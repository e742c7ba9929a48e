"""F5 in a real terminal: the demo database exported with F4 and listed on
the screen (heading, lines, "END of REPORT...", the main screen back) and
into a file destination; a longer file that scrolls under the status line,
with control bytes shown as their pictures."""

import subprocess
import sys
import time

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

MAIN_SCREEN = "F9  RETURN to MAIN MENU"
QUESTION = "ENTER  (1)SCREEN  (2)PRINTER"
TITLE = "Tarrowmere: Mailmerge File Listing"


def export_lines():
    lines = [
        b'%d,"Mr.","Surname%02d","Given","","(555) 123-4567","%d Main Street","","Town","ST","12345"'
        % (i, i, i)
        for i in range(1, 31)
    ]
    # What a damaged or hand-edited file might hold: an escape sequence,
    # a bell and a byte of the upper half.
    lines.insert(27, b"31,\x1b[2J\x07\xc9\"odd\"")
    return lines


def dates_now():
    # The date the program prints, allowing for a midnight in between.
    now = time.time()
    return {time.strftime("%m-%d-%Y", time.localtime(t)) for t in (now - 60, now, now + 60)}


def write_export(box, lines):
    (box.suite / "MAILMRG.TXT").write_bytes(b"".join(line + b"\r\n" for line in lines))


def start(box, term, destination):
    state = h.default_state()
    state["fileNames"][0] = destination.ljust(14)
    path = box.write_state(state)
    term.start([box.program("vestrope"), str(path)], cwd=box.suite)
    term.wait_for(MAIN_SCREEN)
    return state


def create_demo_export(box, term):
    """F4 over the demo database: all persons, in ID order."""
    h.export_all_in_id_order(term)
    return (box.suite / "MAILMRG.TXT").read_bytes().split(b"\r\n")[:-1]


def list_short_file_on_screen(term, lines):
    term.press("F5")
    term.wait_for(QUESTION, row=25, column=26)
    term.press("3")  # refused with the tone: the question stays
    term.press("1")
    screen = term.wait_for("END of REPORT...", row=25, column=32)
    assert screen.text(1, 1, len(TITLE)) == TITLE, screen.dump()
    assert screen.text(2, 1, 15) == "Date Produced: ", screen.dump()
    assert screen.text(2, 16, 10) in dates_now(), screen.dump()
    assert screen.row(3).strip() == "", screen.dump()
    for row, line in enumerate(lines, start=4):
        assert screen.row(row) == h.glyphs(line[:79]).ljust(80), screen.dump()
    assert screen.row(4 + len(lines)).strip() == "", screen.dump()
    term.press("Enter")
    screen = term.wait_for(MAIN_SCREEN)
    assert not screen.contains(TITLE), screen.dump()
    assert h.status_blank(screen), screen.dump()


def list_into_file(box, term, state, lines):
    term.press("F5")
    term.wait_for(QUESTION, row=25, column=26)
    term.press("2")
    screen = term.wait_for("END of REPORT...", row=25, column=32)
    # A printer listing leaves the main screen in place.
    assert screen.contains(MAIN_SCREEN), screen.dump()
    term.press("Enter")
    term.wait_until(h.status_blank, "the listing to end")

    params = [h.state_bytes(p) for p in state["printerParams"]]
    data = (box.suite / "LIST.PRN").read_bytes()
    start_strings = params[1] + params[2] + params[3]
    assert data.startswith(start_strings), data[:40]
    assert data.endswith(params[3] + params[4]), data[-40:]
    body = data[len(start_strings) : -len(params[4])].split(params[3])[:-1]
    assert len(body) == 3 + len(lines), len(body)
    assert all(len(line) == 80 for line in body), [len(line) for line in body]
    assert body[0] == TITLE.encode().ljust(80)
    assert body[1][:15] == b"Date Produced: " and body[1][15:25].decode() in dates_now()
    assert body[2] == b" " * 80
    assert body[3:] == [line[:80].ljust(80) for line in lines]


def demo_export_listed(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        subprocess.run([str(build_bin / "vestrope-demo"), str(box.suite)], check=True,
                       stdout=subprocess.DEVNULL)
        with h.Terminal() as term:
            state = start(box, term, "LIST.PRN")
            lines = create_demo_export(box, term)
            assert 3 <= len(lines) <= 20, lines
            list_short_file_on_screen(term, lines)
            list_into_file(box, term, state, lines)
            term.press("F9")
            orbelin.wait()
            assert term.wait_exit() == 0


def long_file_scrolls_and_shows_glyphs(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        box.add_recorder("ORBELIN")
        lines = export_lines()
        write_export(box, lines)
        with h.Terminal() as term:
            start(box, term, "SCRN:")
            # The screen as destination: no question.
            term.press("F5")
            screen = term.wait_for("END of REPORT...", row=25, column=32)

            # 34 printed lines and the empty row below the last: the heading
            # and the first ten lines have scrolled away under a fixed row 25.
            printed = [TITLE, "Date Produced: ", ""] + [h.glyphs(line) for line in lines]
            for row, text in enumerate(printed[-23:], start=1):
                assert screen.row(row).startswith(text[:79]), screen.dump()
            assert screen.row(24).strip() == "", screen.dump()
            assert not screen.contains(TITLE), screen.dump()
            odd = screen.find("31,")
            assert odd and screen.text(odd[0], 4, 10) == "\u2190[2J\u2022\u2554\"odd", screen.dump()

            term.press("x")
            screen = term.wait_for(MAIN_SCREEN)
            assert not screen.contains("Main Street"), screen.dump()
            assert h.status_blank(screen), screen.dump()


def main(build_bin):
    demo_export_listed(build_bin)
    long_file_scrolls_and_shows_glyphs(build_bin)


if __name__ == "__main__":
    h.run_test(main)
