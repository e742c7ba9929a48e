"""The main screen as a user sees it, the F3 options command, and F9 handing
the state to ORBELIN, with the retry when ORBELIN is missing."""

import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

TITLE = "* * *  MailMerge Export Program  * * *"

# (row, column, text) of every label and heading of both forms.
LABELS = [
    (3, 21, TITLE),
    (5, 5, "FILE Names:"),
    (6, 8, "NAME File:"),
    (7, 8, "ADDR File:"),
    (8, 8, "MISC File:"),
    (9, 8, "INDX File:"),
    (10, 8, "SELECT   :"),
    (11, 8, "MAILMERGE:"),
    (5, 38, "PRINTER Parameters:"),
    (6, 40, "Printer DEST:"),
    (6, 61, "SETUP #:"),
    (7, 40, "Forms WIDTH:"),
    (7, 58, "LENGTH:"),
    (8, 45, "MARGIN:"),
    (8, 58, "OFFSET:"),
    (14, 5, "PRESS Function Key to Select Option"),
    (15, 8, "F1  Change FILE Names"),
    (16, 8, "F2  Change PRINTER Parameters"),
    (17, 8, "F3  Change EXPORT Options"),
    (18, 8, "F4  Create MAILMERGE File"),
    (19, 8, "F5  LIST Exported Data File"),
    (21, 8, "F9  RETURN to MAIN MENU"),
    (13, 53, "EXPORT Options"),
    (14, 49, "0.Name Record"),
    (15, 49, "1.Parent (and Spouse) ID's"),
    (16, 49, "2.Birth/Death Dates"),
    (17, 49, "3.Places (Birth,Death,Marr)"),
    (18, 49, "4.Marriage Date (Most Recent)"),
    (19, 49, "5.Address       (Most Recent)"),
    (21, 49, "6.Use Husband's Surname"),
    (22, 49, "7.Combine Husband & Wife"),
]

# (row, column, text) of the values in their fields.
VALUES = [
    (6, 19, "NAME.DAT      "),
    (7, 19, "ADDRESS.DAT   "),
    (8, 19, "MISC.DAT      "),
    (9, 19, "INDEX.DAT     "),
    (10, 19, "SELECT.WRK    "),
    (11, 19, "MAILMRG.TXT   "),
    (6, 54, "LPT1:"),
    (6, 70, "1"),
    (7, 53, " 80"),
    (7, 66, " 66"),
    (8, 53, " 0"),
    (8, 66, "  0"),
]

FRAME = [
    (1, 1, "\u2554"), (1, 2, "\u2550"), (1, 79, "\u2557"), (2, 1, "\u2551"), (2, 79, "\u2551"),
    (24, 1, "\u255a"), (24, 40, "\u2550"),
    # The box over the full-screen frame: its corners sit on the frame's edges.
    (12, 41, "\u2554"), (12, 79, "\u2557"), (13, 41, "\u2551"), (24, 41, "\u255a"),
    (24, 79, "\u255d"),
]

PROMPT = "Press 1-6 to Toggle EXPORT Option...Enter to END"


def check_main_screen(screen):
    for row, column, text in LABELS + VALUES + FRAME:
        assert screen.text(row, column, len(text)) == text, (
            "expected %r at (%d, %d)\n%s" % (text, row, column, screen.dump())
        )
    for row in range(1, 25):
        assert screen.text(row, 80, 1) == " ", "column 80 of row %d written\n%s" % (row, screen.dump())
    assert screen.row(20)[41:78].strip() == "", screen.dump()
    assert screen.row(25).strip() == "", screen.dump()
    assert screen.cursor is None, "the cursor shows at %s" % (screen.cursor,)

    label = screen.style(6, 8)
    text_field = screen.style(6, 19)
    number_field = screen.style(7, 53)
    heading = screen.style(3, 21)
    # Every cell of a field in its field's colours, all different from the labels'.
    for column in range(19, 33):
        assert screen.style(11, column) == text_field, (11, column)
    assert screen.style(6, 70) == number_field and screen.style(8, 66) == number_field
    assert screen.style(6, 54) == text_field
    assert len({label, text_field, number_field, heading}) == 4, (
        label, text_field, number_field, heading)
    # Options 5 to 7 are on at start, 1 to 4 off; option 0 is always shown on.
    on, off = screen.style(19, 49), screen.style(15, 49)
    assert on != off and on == heading and off == label, (on, off)
    for row in (16, 17, 18):
        assert screen.style(row, 49) == off, row
    for row in (14, 21, 22):
        assert screen.style(row, 49) == on, row
    assert screen.style(1, 1) != screen.style(12, 41), "both frames in one colour"
    return on, off


def settled(term, check, what):
    """The screen once `check` passes on it; `check`'s own failure after the time-out."""

    def passes(screen):
        try:
            check(screen)
            return True
        except AssertionError:
            return False

    try:
        screen = term.wait_until(passes, what)
    except AssertionError:
        check(term.screen())
        raise
    return screen


def start(box, term, path):
    term.start([box.program("vestrope"), str(path)], cwd=box.suite)
    return settled(term, check_main_screen, "the main screen")


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        state = h.default_state()
        path = box.write_state(state)
        with h.Terminal() as term:
            screen = start(box, term, path)
            on, off = check_main_screen(screen)
            outer, inner = screen.style(1, 1), screen.style(12, 41)

            # F3: the box takes the focus, "1" switches option 1 on and off.
            term.press("F3")

            def in_options(screen):
                assert screen.text(25, 16, len(PROMPT)) == PROMPT, screen.dump()
                assert screen.style(17, 8) == on, "F3 label not marked\n" + screen.dump()
                assert screen.style(1, 1) == inner and screen.style(12, 41) == outer, (
                    "frames not swapped: %s %s" % (screen.style(1, 1), screen.style(12, 41)))

            settled(term, in_options, "the options prompt")
            term.type("1")
            term.wait_until(lambda s: s.style(15, 49) == on, "option 1 to show on")
            term.type("1")
            term.wait_until(lambda s: s.style(15, 49) == off, "option 1 to show off")
            term.type("7")
            term.wait_until(lambda s: s.style(22, 49) == off, "option 7 to show off")
            term.press("Enter")

            def back_in_menu(screen):
                assert screen.row(25).strip() == "", screen.dump()
                assert screen.style(1, 1) == outer and screen.style(12, 41) == inner, (
                    "frames not restored\n" + screen.dump())
                assert screen.style(17, 8) == off, "F3 label still marked\n" + screen.dump()
                assert screen.style(15, 49) == off and screen.style(22, 49) == off
                assert screen.style(19, 49) == on

            settled(term, back_in_menu, "the end of F3")

            # F9 hands the state to ORBELIN and vestrope ends.
            term.press("F9")
            args, _ = orbelin.wait()
            assert args == [str(path)], args
            received = orbelin.state()
            for key in ("toneFrequency", "toneDuration", "frameChars", "colourFg", "colourBg",
                        "printerParams", "fileNames", "reservedValue", "reservedList"):
                assert received[key] == state[key], (key, received[key], state[key])
            status = term.wait_exit()
            assert status == 0, "exit status %r\n%s" % (status, term.screen().dump())

    # Without ORBELIN the user is asked for the disk; a key tries again.
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        path = box.write_state(h.default_state())
        with h.Terminal() as term:
            start(box, term, path)
            term.press("C")
            message = "Put PROGRAM disk in default drive..."

            def asking(screen):
                assert screen.text(25, 1, 21 + len(message)) == " " * 21 + message, screen.dump()
                assert screen.text(12, 79, 1) == "\u2551" and screen.text(24, 41, 1) == "\u2550", (
                    "full-screen frame not drawn again\n" + screen.dump())
                assert screen.style(21, 8) == screen.style(3, 21), "F9 not marked\n" + screen.dump()

            settled(term, asking, "the disk message")
            term.press("x")
            term.wait_for(message, row=25, column=22)
            orbelin = box.add_recorder("ORBELIN")
            term.press("x")
            args, _ = orbelin.wait()
            assert args == [str(path)], args
            status = term.wait_exit()
            assert status == 0, "exit status %r\n%s" % (status, term.screen().dump())


if __name__ == "__main__":
    h.run_test(main)
