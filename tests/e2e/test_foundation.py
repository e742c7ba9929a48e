"""vestrope in a real terminal: the state comes back byte for byte after F9,
the frame shows the state's frame characters, and a missing ORBELIN is
asked for until it can be started."""

import json
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

ALL_BYTES = bytes(range(256))
DOUBLE_FRAME = bytes([0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC])


def every_byte_state():
    state = h.default_state()
    state["toneFrequency"] = 440
    state["toneDuration"] = -3
    state["reservedValue"] = -32768
    state["printerParams"] = [
        h.state_text(b"\x02\xffP\x42\x00\x1b\x7f"),
        h.state_text(ALL_BYTES[:128]),
        h.state_text(ALL_BYTES[128:]),
        h.state_text(ALL_BYTES),
        h.state_text(ALL_BYTES[::-1]),
        h.state_text(b"\x00"),
        h.state_text(b"a seventh element \x80\x99"),
    ]
    names = state["fileNames"]
    names[5] = h.state_text(ALL_BYTES)
    names[6] = h.state_text(ALL_BYTES[::-1])
    names[8] = h.state_text(bytes(range(0, 256, 3)))
    names[10] = h.state_text(b"\x00\x01\x0d\x0a\x1b\x7f\xff\xc9 ")
    names.append(h.state_text(ALL_BYTES))
    state["reservedList"] = [1, -2, "x\u00e9\u2554", {"nested": [None, True, False, []]}, [[]]]
    state["devices"] = {"LPT1:": "lp-out.txt"}
    state["orbelinWindow"] = {"opened": [3, 4], "title": "Main \u2554 menu", "z": None}
    state["aNumber"] = 12345678901
    return state


def assert_same_state(sent, received):
    for key in sent:
        assert key in received, "member %r was not handed on" % key
    for key in received:
        assert key in sent, "member %r was added" % key
    for key in ("frameChars",):
        assert h.state_bytes(received[key]) == h.state_bytes(sent[key]), key
    for key in ("printerParams", "fileNames"):
        assert len(received[key]) == len(sent[key]), "%s has %d entries, not %d" % (
            key, len(received[key]), len(sent[key]))
        for i, (a, b) in enumerate(zip(sent[key], received[key])):
            assert h.state_bytes(b) == h.state_bytes(a), "%s[%d] came back as %r, not %r" % (
                key, i, h.state_bytes(b), h.state_bytes(a))
    for key in sent:
        assert received[key] == sent[key], "%s came back as %r, not %r" % (key, received[key], sent[key])


def check_double_frame(screen):
    top, left, right, bottom = screen.row(1), screen.row(2), screen.row(12), screen.row(24)
    assert top[0] == "\u2554" and top[1:78] == "\u2550" * 77 and top[78] == "\u2557", screen.dump()
    for row in range(2, 24):
        assert screen.text(row, 1, 1) == "\u2551", "left edge on row %d:\n%s" % (row, screen.dump())
    assert left[78] == "\u2551" and right[78] == "\u2557", screen.dump()
    assert bottom[0] == "\u255a" and bottom[78] == "\u255d", screen.dump()
    assert top[79] == " " and bottom[79] == " ", "column 80 was written:\n" + screen.dump()


def round_trip_of_every_byte(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        sent = every_byte_state()
        path = box.write_state(sent)
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            screen = term.wait_for("F9  RETURN to MAIN MENU")
            check_double_frame(screen)

            # Fields and labels in the colours of their roles: a text field
            # is role 8 (15 on 4), a label role 1 (7 on 1), the outer frame
            # role 11 (11 on 1), in curses numbers red and blue swapped.
            label = screen.find("NAME File:")
            field = screen.find("NAME.DAT")
            assert label and field, screen.dump()
            assert screen.style(*label) == h.Style(7, 4, False, False, False), screen.style(*label)
            assert screen.style(*field) == h.Style(15, 1, False, False, False), screen.style(*field)
            assert screen.style(1, 1) == h.Style(14, 4, False, False, False), screen.style(1, 1)

            term.press("F9")
            args, data = orbelin.wait()
            assert term.wait_exit() == 0
        assert args == [str(path)], args
        assert_same_state(sent, orbelin.state())
        assert sorted(p.name for p in box.suite.iterdir()) == ["STATE.JSON"], list(box.suite.iterdir())


def control_bytes_frame(build_bin):
    # Control bytes in the frame are shown as their pictures; sent to the
    # terminal as they are, CR, LF and ESC would wreck the screen.
    frame = bytes([0x01, 0x0D, 0x02, 0x07, 0x7F, 0x1B, 0x0A, 0x00])
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        box.add_recorder("ORBELIN")
        state = h.default_state()
        state["frameChars"] = h.state_text(frame)
        path = box.write_state(state)
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            screen = term.wait_for("F9  RETURN to MAIN MENU")
            g = h.glyphs(frame)
            assert screen.text(1, 1, 3) == g[0] + g[1] + g[1], screen.dump()
            assert screen.text(1, 78, 3) == g[1] + g[2] + " ", screen.dump()
            assert screen.text(5, 1, 1) == g[3] and screen.text(5, 79, 1) == g[4], screen.dump()
            assert screen.text(24, 1, 2) == g[5] + g[6], screen.dump()
            assert screen.text(24, 79, 1) == g[7], screen.dump()
            assert screen.text(6, 8, 10) == "NAME File:", screen.dump()
            term.press("F9")
            assert term.wait_exit() == 0


def missing_orbelin_is_asked_for(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        path = box.write_state(h.default_state())
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            term.wait_for("F9  RETURN to MAIN MENU")
            term.press("F9")
            message = "Put PROGRAM disk in default drive..."
            screen = term.wait_for(message, row=25, column=22)
            assert screen.text(25, 1, 21) == " " * 21, screen.dump()
            assert term.alive()
            # The state file is rewritten before every attempt; it must
            # still be whole.
            assert h.state_bytes(json.loads(path.read_text())["frameChars"]) == DOUBLE_FRAME

            orbelin = box.add_recorder("ORBELIN")
            term.press("x")
            args, data = orbelin.wait()
            assert args == [str(path)], args
            assert term.wait_exit() == 0
        assert orbelin.state() == h.default_state()


def main(build_bin):
    round_trip_of_every_byte(build_bin)
    control_bytes_frame(build_bin)
    missing_orbelin_is_asked_for(build_bin)


if __name__ == "__main__":
    h.run_test(main)
