"""The harness itself: keys reach the program, the pane reads back with its
colours, exit statuses and hand-over records come through."""

import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

ECHO = r"""
import os, sys, tty
tty.setraw(0)
os.write(1, "\x1b[1;31;44m\u2554\u2550\u2557\x1b[0m plain \x1b[5;93mblink\x1b[0m\r\n".encode())
got = b""
while not got.endswith(b"q"):
    got += os.read(0, 64)
os.write(1, ("keys " + repr(got) + "\r\n").encode())
os.read(0, 1)
sys.exit(3)
"""


def main(build_bin):
    assert h.state_bytes(h.state_text(bytes(range(256)))) == bytes(range(256))
    assert h.glyphs(b"\x00\x01\x1b\x7f\xc9") == " \u263a\u2190\u2302\u2554"

    with h.Sandbox(build_bin) as box, h.Terminal() as term:
        term.start([sys.executable, "-c", ECHO], cwd=box.suite)
        screen = term.wait_for("\u2554\u2550\u2557 plain", row=1, column=1)
        assert screen.width == 80 and screen.height == 25, (screen.width, screen.height)
        frame, plain, blink = screen.style(1, 1), screen.style(1, 5), screen.style(1, 11)
        assert frame.fg == 1 and frame.bg == 4 and frame.bold, frame
        assert plain.fg is None and plain.bg is None, plain
        assert blink.blink and blink.fg == 11, blink
        term.press("F9", "BTab", "C-End", "DC", "Escape", "Enter")
        term.type("ü-q")
        screen = term.wait_for("keys", row=2)
        expected = repr(b"\x1b[20~\x1b[Z\x1b[1;5F\x1b[3~\x1b\r\xc3\xbc-q")
        assert screen.text(2, 6, len(expected)) == expected, screen.dump()
        term.press("x")
        assert term.wait_exit() == 3

        recorder = box.add_recorder("ORBELIN")
        state = h.default_state()
        path = box.write_state(state)
        with h.Terminal() as second:
            second.start([box.program("ORBELIN"), str(path)])
            assert second.wait_exit() == 0
        args, data = recorder.wait()
        assert args == [str(path)], args
        assert recorder.state() == state


if __name__ == "__main__":
    h.run_test(main)
