"""End-to-end harness: drives the real programs in a private tmux server.

Python 3 standard library and the tmux command only. A test is a script
tests/e2e/test_*.py that takes the build's bin directory as argv[1] and
exits 0 on success; `run_test(main)` does the argument handling and turns an
AssertionError or a timeout into a clear message and exit status 1.

    import harness as h

    def main(build_bin):
        with h.Sandbox(build_bin) as box:          # temp dir, removed at the end
            box.copy_programs("vestrope")           # copies into box.bin (not symlinks)
            orbelin = box.add_recorder("ORBELIN")   # stand-in that records the hand-over
            state = h.default_state()
            state["fileNames"][5] = h.state_text(b"\\x01\\xc9")  # texts are byte strings
            path = box.write_state(state)           # box.suite/STATE.JSON by default
            with h.Terminal() as term:              # 80 x 25 tmux session
                term.start([box.program("vestrope"), str(path)], cwd=box.suite)
                term.wait_for("F9  RETURN to MAIN MENU")
                screen = term.screen()             # a Screen (below)
                term.press("F9")
                args, received = orbelin.wait()     # argv and the state file's bytes
                assert term.wait_exit() == 0

    if __name__ == "__main__":
        h.run_test(main)

Terminal(width=80, height=25)
    start(argv, cwd=None, env=None, path=None)  runs argv directly (no shell)
        with a clean environment: TERM=tmux-256color, LANG=C.UTF-8, PATH from
        `path` (a list of dirs; default: one empty directory, so that no
        program installed on the machine stands in for the build's), TZ
        when the test has one, plus `env` (a dict).
    press(*keys)        tmux key names: "F1".."F10", "Escape", "Enter", "Tab",
                        "BTab" (Shift-Tab), "BSpace", "DC" (Del), "IC" (Ins),
                        "Home", "End", "PPage", "NPage", "Up", "Down", "Left",
                        "Right", "C-End", "C-Left", single characters ...
    type(text)          literal text, sent as it is
    screen()            the pane now, as a Screen
    wait_for(text, row=None, column=None, timeout=10)
                        waits until `text` shows (anywhere, on `row`, or at
                        (row, column)); returns the Screen; fails with a dump
    wait_until(predicate, what, timeout=10)  predicate(Screen) -> bool
                        (these waits return a screen only once it has stayed
                        the same for SETTLE_TIME, so never a half-painted one)
    wait_gone(text, ...) waits until `text` no longer shows
    wait_exit(timeout=10) -> exit status of the program (128 + n: signal n)
    exit_status()       that status, or None while it runs
    alive()             True while the program runs
    resize(width, height)
    program_pid()       pid of the started program (None once it has ended)
    terminal_restored(timeout=10)  True once the pane is back on its normal
                        screen with the cursor shown, as a program leaves it
                        at its end (tmux may take the last bytes after the
                        exit status is known); False at the timeout
    hang_up()           kills the tmux server under the running program
    close()             kills the server (also done by `with` and at exit)

Screen (rows and columns count from 1, like the program's own screen)
    rows                list of strings, each exactly `width` characters
    text(row, column, length)   the characters there
    row(n)              one row
    find(text) -> (row, column) of the first occurrence, or None
    style(row, column)  a Style(fg, bg, bold, blink, reverse): fg and bg are
                        colour numbers 0-255 (None = terminal default), as
                        tmux holds them; compare styles of two cells to tell
                        fields from labels
    dump()              the rows framed, for messages

Suite-state helpers
    default_state()     a complete valid state (a dict), fresh each call
    state_text(bytes) -> str and state_bytes(str) -> bytes: the byte-string
                        rule of the state file (0x80-0xFF as code page 437)
    glyphs(bytes) -> str  what the screen shows for bytes (control pictures)
    Sandbox(build_bin)  .root, .bin, .suite, .records; copy_programs(*names),
                        program(name), add_recorder(name) -> Recorder,
                        write_state(state, name="STATE.JSON") -> Path
                        (kept for a look afterwards when VESTROPE_E2E_KEEP is set)
    Recorder            .wait(timeout=10) -> (args, state file bytes) of the
                        next start; .starts() all so far; .state(i) parsed
"""

import atexit
import ctypes
import json
import grp
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback
from collections import namedtuple
from pathlib import Path

DEFAULT_TIMEOUT = 10.0
POLL_INTERVAL = 0.05
SETTLE_TIME = 0.15
TERM_NAME = "tmux-256color"

# ---------------------------------------------------------------- code page 437

# Pictures the screen shows for the control bytes 0x00-0x1F (0x00 is a blank).
_LOW_GLYPHS = (
    " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
)
_HOUSE = "\u2302"


def state_text(data):
    """The JSON string that holds the bytes `data` in a state file."""
    out = []
    for b in bytes(data):
        out.append(chr(b) if b < 0x80 else bytes([b]).decode("cp437"))
    return "".join(out)


def state_bytes(text):
    """The bytes a state-file string stands for (the inverse of state_text)."""
    out = bytearray()
    for ch in text:
        if ord(ch) < 0x80:
            out.append(ord(ch))
        else:
            encoded = ch.encode("cp437")  # raises for a character outside the table
            if encoded[0] < 0x80:
                raise ValueError("character %r is not a state-file character" % ch)
            out += encoded
    return bytes(out)


def glyph(byte):
    if byte < 0x20:
        return _LOW_GLYPHS[byte]
    if byte == 0x7F:
        return _HOUSE
    if byte < 0x80:
        return chr(byte)
    return bytes([byte]).decode("cp437")


def glyphs(data):
    """What the screen shows for `data`."""
    return "".join(glyph(b) for b in bytes(data))


def status_blank(screen):
    """True when the status line (row 25, columns 1-78) is blank."""
    return screen.row(25)[:78].strip() == ""


def export_all_in_id_order(term):
    """F4 from the main menu: all persons, in ID order, to the finish."""
    term.press("F4")
    term.wait_for("1) ALL Records", row=25)
    term.type("1")
    term.wait_for("2)ID # Sequence", row=25)
    term.type("2")
    term.wait_for("Export Finished at ", row=25, timeout=20)
    term.type(" ")
    term.wait_until(status_blank, "the export to end")


def default_state():
    return {
        "format": "tarrowmere-suite-state",
        "version": 1,
        "toneFrequency": 800,
        "toneDuration": 2,
        "reservedValue": 0,
        "frameChars": state_text(bytes([0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC])),
        "colourFg": [7, 7, 15, 14, 14, 7, 14, 7, 15, 15, 3, 11],
        "colourBg": [0, 1, 1, 1, 1, 1, 1, 1, 4, 2, 1, 1],
        "printerParams": ["\u0001\u0000PB", "\u001b@", "", "\r\n", "\f", "      "],
        "fileNames": [
            "LPT1:",
            "PRINTER.TBL",
            "NAME.DAT      ",
            "ADDRESS.DAT   ",
            "MISC.DAT      ",
            "",
            "",
            "INDEX.DAT     ",
            "",
            "SELECT.WRK    ",
            "",
            "MAILMRG.TXT   ",
        ],
        "reservedList": [],
        "devices": {
            "LPT1:": "cups:",
            "LPT2:": "/dev/lp0",
            "COM1:": "/dev/ttyS0",
            "COM2:": "/dev/ttyS1",
        },
    }


# ---------------------------------------------------------------- screen

Style = namedtuple("Style", "fg bg bold blink reverse")
_PLAIN = Style(None, None, False, False, False)


class Screen:
    def __init__(self, rows, styles, width, height, cursor=None):
        self.rows = rows
        self.styles = styles
        self.width = width
        self.height = height
        # (row, column) counted from 1, or None when the cursor is hidden.
        self.cursor = cursor

    def row(self, n):
        return self.rows[n - 1] if 1 <= n <= len(self.rows) else ""

    def text(self, row, column, length):
        return self.row(row)[column - 1 : column - 1 + length]

    def find(self, text):
        for i, line in enumerate(self.rows):
            j = line.find(text)
            if j >= 0:
                return (i + 1, j + 1)
        return None

    def contains(self, text, row=None, column=None):
        if row is None:
            return self.find(text) is not None
        if column is None:
            return text in self.row(row)
        return self.text(row, column, len(text)) == text

    def style(self, row, column):
        try:
            return self.styles[row - 1][column - 1]
        except IndexError:
            return _PLAIN

    def same_as(self, other):
        return (self.rows, self.styles, self.cursor) == (other.rows, other.styles, other.cursor)

    def dump(self):
        bar = "+" + "-" * self.width + "+"
        lines = [bar] + ["|" + r + "|" for r in self.rows] + [bar]
        if self.cursor:
            lines.append("cursor at row %d, column %d" % self.cursor)
        return "\n".join(lines)


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESC = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07]*\x07|.)")


def _apply_sgr(style, params):
    fg, bg, bold, blink, reverse = style
    values = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(values):
        v = values[i]
        if v == 0:
            fg, bg, bold, blink, reverse = _PLAIN
        elif v == 1:
            bold = True
        elif v == 22:
            bold = False
        elif v in (5, 6):
            blink = True
        elif v == 25:
            blink = False
        elif v == 7:
            reverse = True
        elif v == 27:
            reverse = False
        elif 30 <= v <= 37:
            fg = v - 30
        elif v == 39:
            fg = None
        elif 40 <= v <= 47:
            bg = v - 40
        elif v == 49:
            bg = None
        elif 90 <= v <= 97:
            fg = v - 90 + 8
        elif 100 <= v <= 107:
            bg = v - 100 + 8
        elif v in (38, 48) and i + 1 < len(values):
            if values[i + 1] == 5 and i + 2 < len(values):
                colour = values[i + 2]
                i += 2
            elif values[i + 1] == 2 and i + 4 < len(values):
                colour = ("rgb",) + tuple(values[i + 2 : i + 5])
                i += 4
            else:
                colour = None
                i += 1
            if v == 38:
                fg = colour
            else:
                bg = colour
        i += 1
    return Style(fg, bg, bold, blink, reverse)


def parse_capture(text, width, height):
    """Cells of `capture-pane -p -e -N` output."""
    rows, styles = [], []
    style = _PLAIN
    for line in text.split("\n")[:height]:
        chars, line_styles = [], []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                m = _SGR.match(line, pos)
                if m:
                    style = _apply_sgr(style, m.group(1))
                    pos = m.end()
                    continue
                m = _OTHER_ESC.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            chars.append(line[pos])
            line_styles.append(style)
            pos += 1
        chars = chars[:width] + [" "] * (width - len(chars))
        line_styles = line_styles[:width] + [_PLAIN] * (width - len(line_styles))
        rows.append("".join(chars))
        styles.append(line_styles)
    while len(rows) < height:
        rows.append(" " * width)
        styles.append([_PLAIN] * width)
    return rows, styles


# ---------------------------------------------------------------- tmux

_live = set()


# The wrapper's pause, found here: the program's PATH may have no sleep.
SLEEP = shutil.which("sleep") or "/bin/sleep"


def _cleanup_all():
    for term in list(_live):
        term.close()


atexit.register(_cleanup_all)


class Terminal:
    def __init__(self, width=80, height=25):
        self.width = width
        self.height = height
        # A socket's path has a length limit; a long TMPDIR is not used for it.
        base = None if len(tempfile.gettempdir()) < 70 else "/tmp"
        self._dir = Path(tempfile.mkdtemp(prefix="vestrope-tmux-", dir=base))
        # The server's socket lives in the terminal's own directory, so it
        # goes with it; tmux would leave it behind in its shared directory.
        self.socket = str(self._dir / "tmux.sock")
        self._conf = self._dir / "tmux.conf"
        self._conf.write_text(
            "set -g escape-time 0\n"
            "set -g default-terminal %s\n"
            "set -g remain-on-exit on\n"
            "set -g status off\n"
            "set -g history-limit 0\n" % TERM_NAME
        )
        self._started = False
        _live.add(self)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _tmux(self, *args, check=True):
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}
        env.setdefault("LANG", "C.UTF-8")
        proc = subprocess.run(
            ["tmux", "-u", "-S", self.socket, "-f", str(self._conf)] + list(args),
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=env,
            timeout=30,
        )
        if check and proc.returncode != 0:
            raise AssertionError(
                "tmux %s failed: %s" % (" ".join(args), proc.stderr.decode(errors="replace"))
            )
        return proc.stdout.decode("utf-8", errors="replace")

    def start(self, argv, cwd=None, env=None, path=None):
        if self._started:
            raise AssertionError("the terminal already runs a program")
        if not path:
            # The programs of the build under test, never the machine's: a
            # program of the suite looks on PATH, and the system's
            # directories may hold an installed package's.
            path = [self._dir / "no-programs"]
            path[0].mkdir(exist_ok=True)
        environment = {
            "TERM": TERM_NAME,
            "LANG": "C.UTF-8",
            "HOME": str(self._dir),
            "PATH": os.pathsep.join(str(p) for p in path),
        }
        # The program's local time is the test's, for tests that check a date.
        if "TZ" in os.environ:
            environment["TZ"] = os.environ["TZ"]
        environment.update(env or {})
        # The status goes through a file: tmux does not always learn it. The
        # pane stays a moment after the program, or tmux may lose the last
        # bytes it wrote (its message, the terminal's modes given back).
        self._status_file = self._dir / "exit-status"
        wrapper = '"$@"; echo $? > "%s"; %s 2' % (self._status_file, SLEEP)
        command = ["/usr/bin/env", "-i"] + ["%s=%s" % kv for kv in environment.items()]
        command += ["/bin/sh", "-c", wrapper, "sh"] + [str(a) for a in argv]
        self._tmux(
            "new-session", "-d", "-x", str(self.width), "-y", str(self.height),
            "-c", str(cwd or self._dir), "--", *command,
        )
        self._started = True

    def press(self, *keys):
        for key in keys:
            self._tmux("send-keys", key)

    def type(self, text):
        self._tmux("send-keys", "-l", "--", text)

    def resize(self, width, height):
        self._tmux("resize-window", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    def program_pid(self):
        """The pid of the program started (the wrapper's child), or None."""
        wrapper = self._info("#{pane_pid}")
        try:
            children = Path("/proc/%s/task/%s/children" % (wrapper, wrapper)).read_text().split()
        except OSError:
            return None
        return int(children[0]) if children else None

    def _program_running(self):
        """True while the program is on the CPU or waiting for it: in the
        middle of a paint, not yet waiting for a key."""
        try:
            pid = self.program_pid()
            if pid is None:
                return False
            stat = Path("/proc/%d/stat" % pid).read_text()
        except (AssertionError, OSError):
            return False
        return stat.rsplit(")", 1)[-1].split()[0] == "R"

    def terminal_restored(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            if self._info("#{alternate_on} #{cursor_flag}").split() == ["0", "1"]:
                return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(POLL_INTERVAL)

    def hang_up(self):
        """Ends the terminal under the program, as a closed window does."""
        self._tmux("kill-server", check=False)

    def _info(self, fmt):
        return self._tmux("display-message", "-p", fmt).strip()

    def screen(self):
        raw = self._tmux("capture-pane", "-p", "-e", "-N")
        info = self._info("#{pane_width} #{pane_height} #{cursor_flag} #{cursor_x} #{cursor_y}")
        width, height, flag, cx, cy = (int(v) for v in info.split())
        rows, styles = parse_capture(raw, width, height)
        cursor = (cy + 1, cx + 1) if flag else None
        return Screen(rows, styles, width, height, cursor)

    def wait_until(self, predicate, what, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        # A capture can fall in the middle of a paint (tmux takes the
        # program's output in pieces), with the awaited text already there
        # and the rows below it not yet: a screen counts once it has stayed
        # the same for SETTLE_TIME while the program is not running (a
        # program that has shown everything waits for a key). A passing
        # screen that the program changes on before that (a short-lived
        # message), or the one at the deadline, counts as it is.
        since, previous = None, None
        while True:
            screen = self.screen()
            now = time.monotonic()
            if predicate(screen):
                if previous is None or not screen.same_as(previous):
                    since, previous = now, screen
                if now > deadline:
                    return screen
                if now - since >= SETTLE_TIME:
                    if not self._program_running():
                        return screen
                    since = now
            elif previous is not None:
                return previous
            if now > deadline:
                status = "" if self.alive() else " (the program has ended)"
                raise AssertionError(
                    "timed out after %gs waiting for %s%s; the screen:\n%s"
                    % (timeout, what, status, screen.dump())
                )
            time.sleep(POLL_INTERVAL)

    def wait_for(self, text, row=None, column=None, timeout=DEFAULT_TIMEOUT):
        where = "" if row is None else (" on row %d" % row if column is None else " at (%d, %d)" % (row, column))
        return self.wait_until(lambda s: s.contains(text, row, column), "%r%s" % (text, where), timeout)

    def wait_gone(self, text, row=None, column=None, timeout=DEFAULT_TIMEOUT):
        return self.wait_until(lambda s: not s.contains(text, row, column), "%r to go" % text, timeout)

    def exit_status(self):
        """The exit status once the program has ended (128 + n: signal n), else None."""
        try:
            text = self._status_file.read_text()
        except (OSError, AttributeError):
            return None
        return int(text) if text.endswith("\n") and text.strip().isdigit() else None

    def alive(self):
        return self.exit_status() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit status (128 + n for a process ended by signal n)."""
        deadline = time.monotonic() + timeout
        while True:
            status = self.exit_status()
            if status is not None:
                return status
            if time.monotonic() > deadline:
                raise AssertionError(
                    "timed out after %gs waiting for the program to end; the screen:\n%s"
                    % (timeout, self.screen().dump())
                )
            time.sleep(POLL_INTERVAL)

    def close(self):
        if self in _live:
            _live.discard(self)
            try:
                self._tmux("kill-server", check=False)
            except Exception:
                pass
            shutil.rmtree(self._dir, ignore_errors=True)


# ---------------------------------------------------------------- sandbox

_RECORDER = """#!{python}
# Stand-in for a program of the suite: records its arguments and the state
# file it was given, then ends.
import json, os, sys
records = {records!r}
name = {name!r}
n = len([f for f in os.listdir(records) if f.startswith(name + "-") and f.endswith(".args")])
base = os.path.join(records, "%s-%d" % (name, n))
data = b""
if len(sys.argv) > 1:
    try:
        with open(sys.argv[1], "rb") as f:
            data = f.read()
    except OSError as e:
        data = ("unreadable: %s" % e).encode()
with open(base + ".state", "wb") as f:
    f.write(data)
with open(base + ".tmp", "w") as f:
    json.dump(sys.argv[1:], f)
os.rename(base + ".tmp", base + ".args")
print(name + " stand-in started", flush=True)
sys.exit({status})
"""


class Recorder:
    def __init__(self, records, name):
        self.records = Path(records)
        self.name = name
        self._taken = 0

    def starts(self):
        out = []
        n = 0
        while True:
            base = self.records / ("%s-%d" % (self.name, n))
            args_file = base.with_suffix(".args")
            if not args_file.exists():
                return out
            out.append((json.loads(args_file.read_text()), base.with_suffix(".state").read_bytes()))
            n += 1

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """(args, state bytes) of the next start not yet taken."""
        deadline = time.monotonic() + timeout
        while True:
            starts = self.starts()
            if len(starts) > self._taken:
                self._taken += 1
                return starts[self._taken - 1]
            if time.monotonic() > deadline:
                raise AssertionError("timed out after %gs: %s was not started" % (timeout, self.name))
            time.sleep(POLL_INTERVAL)

    def state(self, i=0):
        return json.loads(self.starts()[i][1].decode("utf-8"))


class Sandbox:
    def __init__(self, build_bin):
        self.build_bin = Path(build_bin).resolve()
        self.root = Path(tempfile.mkdtemp(prefix="vestrope-e2e-"))
        self.bin = self.root / "bin"
        self.suite = self.root / "suite"
        self.records = self.root / "records"
        for d in (self.bin, self.suite, self.records):
            d.mkdir()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if os.environ.get("VESTROPE_E2E_KEEP"):
            print("kept %s" % self.root, file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def copy_programs(self, *names, into=None):
        # Copies, not links: a program looks for the others beside its own
        # executable, which a symbolic link would leave in the build dir.
        target = Path(into) if into else self.bin
        target.mkdir(parents=True, exist_ok=True)
        for name in names:
            source = self.build_bin / name
            if not source.exists():
                raise AssertionError("%s is not built (looked in %s)" % (name, self.build_bin))
            shutil.copy2(source, target / name)
        return target

    def program(self, name, directory=None):
        return str((Path(directory) if directory else self.bin) / name)

    def add_recorder(self, name, into=None, status=0):
        target = Path(into) if into else self.bin
        target.mkdir(parents=True, exist_ok=True)
        script = target / name
        script.write_text(
            _RECORDER.format(python=sys.executable, records=str(self.records), name=name, status=status)
        )
        script.chmod(0o755)
        return Recorder(self.records, name)

    def write_state(self, state, name="STATE.JSON", directory=None):
        path = (Path(directory) if directory else self.suite) / name
        path.write_text(json.dumps(state, ensure_ascii=True), encoding="utf-8")
        return path


# ---------------------------------------------------------------- running

# A private CUPS scheduler for the printing tests: a cupsd in the
# foreground, its configuration and spool in the test's directory,
# listening only on a Unix socket there, with raw queues whose device is a
# capture backend. It runs as whoever runs the test: as root it keeps its
# default accounts; run by anyone else its configuration names that user
# and group, so no privilege is needed.
SYSTEM_SERVER_BIN = Path("/usr/lib/cups")

# Writes each job into its own file, complete before it gets its name, so
# the test sees a job only once it has been printed whole.
CAPTURE_BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Test capture"'
  exit 0
fi
dir=${DEVICE_URI#capture:}
if [ -n "$6" ]; then exec <"$6"; fi
cat >"$dir/.job-$1" || exit 1
printf '%s' "$3" >"$dir/.title-$1" || exit 1
printf '%s\n%s\n' "$CONTENT_TYPE" "$5" >"$dir/job-$1.attributes" || exit 1
mv "$dir/.title-$1" "$dir/job-$1.title" && mv "$dir/.job-$1" "$dir/job-$1.bin"
"""


# An office printer that takes PDF as it is, on Letter by default.
OFFICE_PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "OFFICE.PPD"
*Manufacturer: "Test"
*Product: "(Office)"
*ModelName: "Test Office Printer"
*ShortNickName: "Test Office Printer"
*NickName: "Test Office Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize A4/A4: ""
*PageSize Letter/US Letter: ""
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea Letter/US Letter: "18 36 594 756"
*DefaultPaperDimension: Letter
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
"""


def _die_with_the_test():
    # Should the test itself be killed, the scheduler goes with it.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _accounts():
    """The accounts lines of cups-files.conf. Root may not be the scheduler's
    User, so as root it keeps its default; anyone else can run programs only
    as themselves, and is the administrator of a scheduler of their own."""
    if os.geteuid() == 0:
        return "SystemGroup root\n"
    uid, gid = os.geteuid(), os.getegid()
    try:
        user = pwd.getpwuid(uid).pw_name
    except KeyError:
        user = str(uid)
    lines = "User %s\n" % user
    try:
        group = grp.getgrgid(gid).gr_name
        lines += "Group %s\nSystemGroup %s\n" % (group, group)
    except KeyError:
        # SystemGroup takes only names; the default list serves.
        lines += "Group %d\n" % gid
    return lines


class Scheduler:
    """A private cupsd; stopped by its pid when the `with` ends, whatever
    happens inside it."""

    def __init__(self, root):
        self.root = Path(root)
        self.socket = self.root / "cups.sock"
        self.captured = self.root / "captured"
        self.process = None

    def __enter__(self):
        cupsd = shutil.which("cupsd", path="/usr/sbin:/usr/bin:/sbin:/bin")
        if cupsd is None or not SYSTEM_SERVER_BIN.is_dir():
            raise AssertionError("cupsd cannot be started: the cups package is not installed "
                                 "(scripts/install-packages.sh installs it)")
        self._configure()
        log = open(self.root / "cupsd.out", "wb")
        self.process = subprocess.Popen(
            [cupsd, "-f", "-c", str(self.root / "etc" / "cupsd.conf"),
             "-s", str(self.root / "etc" / "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C"},
            preexec_fn=_die_with_the_test)
        log.close()
        try:
            self._wait_ready()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _configure(self):
        r = self.root
        for d in ("etc", "bin/backend", "spool/tmp", "cache", "state", "log", "captured"):
            (r / d).mkdir(parents=True, exist_ok=True)
        # The system's filters, daemons (cups-exec starts every backend) and
        # the rest, beside a backend folder of our own.
        for entry in SYSTEM_SERVER_BIN.iterdir():
            if entry.name != "backend":
                (r / "bin" / entry.name).symlink_to(entry)
        backend = r / "bin" / "backend" / "capture"
        backend.write_text(CAPTURE_BACKEND)
        # Closed to others, as the scheduler wants its programs: started by
        # root, it runs this backend as root, which may write into the
        # test's root-only directory; started by a user, it runs every
        # program as that user.
        backend.chmod(0o700)
        (r / "etc" / "cups-files.conf").write_text(
            "ServerRoot {r}/etc\nServerBin {r}/bin\nRequestRoot {r}/spool\n"
            "TempDir {r}/spool/tmp\nCacheDir {r}/cache\nStateDir {r}/state\n"
            "DataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\n"
            "AccessLog {r}/log/access_log\nErrorLog {r}/log/error_log\n"
            "PageLog {r}/log/page_log\nPrintcap {r}/printcap\n"
            "{accounts}Sandboxing relaxed\n".format(r=r, accounts=_accounts()))
        (r / "etc" / "cupsd.conf").write_text(
            "Listen {sock}\nLogLevel debug\nBrowsing No\nWebInterface No\n"
            "DefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
            .format(sock=self.socket))
        # "capture" is also the server's default destination, for "cups:".
        uri = "capture:%s" % self.captured
        (r / "etc" / "printers.conf").write_text(
            "<DefaultPrinter capture>\nDeviceURI {uri}\nState Idle\nAccepting Yes\n"
            "</DefaultPrinter>\n"
            "<Printer stopped>\nDeviceURI {uri}\nState Stopped\nAccepting Yes\n</Printer>\n"
            "<Printer rejecting>\nDeviceURI {uri}\nState Idle\nAccepting No\n</Printer>\n"
            "<Printer office>\nDeviceURI {uri}\nState Idle\nAccepting Yes\n</Printer>\n"
            .format(uri=uri))
        # "office" is made like an office printer that takes PDF: its PPD's
        # only filter takes application/pdf as it is, so the scheduler lists
        # application/pdf among its formats and hands the document on as it is.
        (r / "etc" / "ppd").mkdir(exist_ok=True)
        (r / "etc" / "ppd" / "office.ppd").write_text(OFFICE_PPD)

    def _wait_ready(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("cupsd ended at once (status %s):\n%s" %
                                     (self.process.returncode, self.log_tail()))
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                    s.connect(str(self.socket))
                return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("cupsd did not listen on %s within %d s:\n%s" %
                             (self.socket, timeout, self.log_tail()))

    def log_tail(self, lines=40):
        text = ""
        for name in ("cupsd.out", "log/error_log"):
            path = self.root / name
            if path.exists():
                text += "--- %s\n" % name
                text += "\n".join(path.read_text(errors="replace").splitlines()[-lines:]) + "\n"
        return text

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def jobs(self):
        """Job id -> (bytes, title) of every job printed so far."""
        found = {}
        for path in self.captured.glob("job-*.bin"):
            number = int(path.stem.split("-")[1])
            title = (self.captured / ("job-%d.title" % number)).read_text(errors="replace")
            found[number] = (path.read_bytes(), title)
        return found

    def attributes(self, number):
        """The document format the scheduler gave the backend, and the
        job's options as it passed them ("media=iso_a4_210x297mm ...")."""
        lines = (self.captured / ("job-%d.attributes" % number)).read_text().split("\n")
        return lines[0], lines[1]

    def wait_for_jobs(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            jobs = self.jobs()
            if len(jobs) >= count:
                return jobs
            time.sleep(0.05)
        raise AssertionError("%d job(s) printed, %d expected, within %d s:\n%s" %
                             (len(self.jobs()), count, timeout, self.log_tail()))



def run_test(main):
    if len(sys.argv) < 2:
        print("usage: %s BUILD_BIN_DIR" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    if shutil.which("tmux") is None:
        print("FAIL: tmux is not installed", file=sys.stderr)
        sys.exit(1)
    try:
        main(Path(sys.argv[1]))
    except AssertionError:
        print("FAIL: " + traceback.format_exc(), file=sys.stderr)
        sys.exit(1)
    finally:
        _cleanup_all()
    print("ok")
    sys.exit(0)
