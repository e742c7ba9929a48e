#!/usr/bin/env python3
"""Draws the README's pictures of vestrope from the real program.

    python3 scripts/screenshots.py [BUILD_BIN]          redraws docs/*.svg
    python3 scripts/screenshots.py --check [BUILD_BIN]  fails when a picture
                                                        no longer shows what
                                                        the program shows

BUILD_BIN defaults to build/bin. A fresh demo suite (vestrope-demo) is
made in a temporary directory and vestrope is run on it in a private tmux
server at 80 x 25 (the end-to-end tests' harness); each screen is captured
with its colours and drawn as SVG text: the DOS 16-colour palette, the
code page 437 glyphs as Unicode characters, one <text> per run of one
colour (each glyph placed at its cell) over background rectangles. Python's standard library only.

The check reads the cells back out of each SVG and compares them with a
fresh capture; the clock and the date the program shows are masked, since
they differ from run to run. The picture of a label sheet is the demo
database's labels from vestrope-labels, the PDF turned into a PNG by
pdftoppm (poppler-utils); its check makes it again and compares the bytes.
"""

import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path
from xml.sax.saxutils import escape, quoteattr

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.dont_write_bytecode = True
import harness as h  # noqa: E402

WIDTH, HEIGHT = 80, 25
CELL_W, CELL_H = 10, 19
FONT_SIZE = 16.6
BASELINE = 15
FONT = "'DejaVu Sans Mono', 'Liberation Mono', Consolas, Menlo, monospace"
SVG_NS = "http://www.w3.org/2000/svg"

# The DOS text-mode palette, by DOS colour number.
DOS_PALETTE = [
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
]
# The terminal's colour numbers (ANSI order: red before blue) as DOS colours.
ANSI_TO_DOS = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]
DEFAULT_FG, DEFAULT_BG = 7, 0

PICTURES = {
    "main-screen": "vestrope's main screen on the demo suite",
    "export": "F4: the export options box with its counters at the finish",
    "listing": "F5 on the screen: the demo's MailMerge file listed",
}

# What differs from one run to the next: the clock of "Export Finished at"
# and the listing's "Date Produced".
_VARYING = [
    (re.compile(r"\d\d:\d\d:\d\d"), "hh:mm:ss"),
    (re.compile(r"\d\d-\d\d-\d\d\d\d"), "mm-dd-yyyy"),
]

MAIN_SCREEN = "F9  RETURN to MAIN MENU"


# ---------------------------------------------------------------- capture

def _dos(colour, default):
    if isinstance(colour, int) and 0 <= colour < 16:
        return ANSI_TO_DOS[colour]
    return default


def grid_of(screen):
    """The screen as rows of (character, fg, bg) in DOS colours; a blank
    has no foreground, since it shows none."""
    rows = []
    for r in range(1, HEIGHT + 1):
        cells = []
        for c in range(1, WIDTH + 1):
            st = screen.style(r, c)
            fg, bg = _dos(st.fg, DEFAULT_FG), _dos(st.bg, DEFAULT_BG)
            if st.reverse:
                fg, bg = bg, fg
            if st.bold and fg < 8:
                fg += 8
            ch = screen.text(r, c, 1) or " "
            cells.append((ch, None if ch == " " else fg, bg))
        rows.append(cells)
    return rows


def capture(build_bin):
    """The pictures' screens, by name, from a run on a fresh demo suite."""
    build_bin = Path(build_bin).resolve()
    shots = {}
    with tempfile.TemporaryDirectory(prefix="vestrope-shots-") as suite:
        subprocess.run([str(build_bin / "vestrope-demo"), suite], check=True,
                       stdout=subprocess.DEVNULL)
        with h.Terminal(WIDTH, HEIGHT) as term:
            term.start([str(build_bin / "vestrope"), str(Path(suite) / "SUITE.STA")], cwd=suite)
            shots["main-screen"] = grid_of(term.wait_for(MAIN_SCREEN))
            term.press("F4")
            term.wait_for("1) ALL Records", row=25)
            term.type("1")
            term.wait_for("2)ID # Sequence", row=25)
            term.type("2")
            shots["export"] = grid_of(term.wait_for("Export Finished at ", row=25, timeout=20))
            term.type(" ")
            term.wait_until(h.status_blank, "the export to end")
            term.press("F5")
            term.wait_for("ENTER  (1)SCREEN  (2)PRINTER", row=25)
            term.press("1")
            shots["listing"] = grid_of(term.wait_for("END of REPORT...", row=25))
            term.press("Enter")
            term.wait_for(MAIN_SCREEN)
    return shots


# ---------------------------------------------------------------- SVG

def _runs(cells, key):
    """(start column from 0, cells) of each run of equal key(cell)."""
    runs, start = [], 0
    for i in range(1, len(cells) + 1):
        if i == len(cells) or key(cells[i]) != key(cells[start]):
            runs.append((start, cells[start:i]))
            start = i
    return runs


def _text_runs(cells):
    """Runs of one foreground; blanks join the run they stand in."""
    runs, start, fg = [], None, None
    for i, (ch, cfg, _) in enumerate(cells + [("x", "end", None)]):
        if ch == " " and start is not None:
            continue
        if start is not None and cfg != fg:
            text = "".join(c[0] for c in cells[start:i]).rstrip(" ")
            runs.append((start, fg, text))
            start = None
        if start is None and ch != " ":
            start, fg = i, cfg
    return runs


def to_svg(grid, title):
    w, h_ = WIDTH * CELL_W, HEIGHT * CELL_H
    out = [
        '<svg xmlns="%s" width="%d" height="%d" viewBox="0 0 %d %d" xml:space="preserve">'
        % (SVG_NS, w, h_, w, h_),
        "<title>%s</title>" % escape(title),
        "<desc>Captured from vestrope at 80 x 25 by scripts/screenshots.py.</desc>",
        '<rect x="0" y="0" width="%d" height="%d" fill="%s"/>' % (w, h_, DOS_PALETTE[DEFAULT_BG]),
    ]
    for r, cells in enumerate(grid):
        for start, run in _runs(cells, lambda c: c[2]):
            if run[0][2] == DEFAULT_BG:
                continue
            out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                       % (start * CELL_W, r * CELL_H, len(run) * CELL_W, CELL_H,
                          DOS_PALETTE[run[0][2]]))
    out.append('<g font-family=%s font-size="%s">' % (quoteattr(FONT), FONT_SIZE))
    for r, cells in enumerate(grid):
        for start, fg, text in _text_runs(cells):
            # Each glyph at its own cell, whatever width the font gives it.
            xs = " ".join(str((start + i) * CELL_W) for i in range(len(text)))
            out.append('<text x="%s" y="%d" fill="%s">%s</text>'
                       % (xs, r * CELL_H + BASELINE, DOS_PALETTE[fg], escape(text)))
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def from_svg(text):
    """The cells an SVG of to_svg shows, as grid_of gives them."""
    colour = {c: i for i, c in enumerate(DOS_PALETTE)}
    bg = [[DEFAULT_BG] * WIDTH for _ in range(HEIGHT)]
    cells = [[(" ", None)] * WIDTH for _ in range(HEIGHT)]
    root = ET.fromstring(text)
    for rect in root.iter("{%s}rect" % SVG_NS):
        x, y = int(rect.get("x")) // CELL_W, int(rect.get("y")) // CELL_H
        n = int(rect.get("width")) // CELL_W
        for r in range(y, y + int(rect.get("height")) // CELL_H):
            for c in range(x, x + n):
                bg[r][c] = colour[rect.get("fill")]
    for t in root.iter("{%s}text" % SVG_NS):
        xs = [int(x) // CELL_W for x in t.get("x").split()]
        r = (int(t.get("y")) - BASELINE) // CELL_H
        fg = colour[t.get("fill")]
        text = t.text or ""
        if len(xs) != len(text):
            raise ValueError("a run's glyphs and positions do not match")
        for c, ch in zip(xs, text):
            cells[r][c] = (ch, None if ch == " " else fg)
    return [[(ch, fg, bg[r][c]) for c, (ch, fg) in enumerate(row)] for r, row in enumerate(cells)]


# ---------------------------------------------------------------- comparing

def normalised(grid):
    """Rows of text with the varying clock and date masked, and the
    colours, for comparing two grids."""
    lines = []
    for row in grid:
        text = "".join(c[0] for c in row)
        for pattern, mask in _VARYING:
            text = pattern.sub(mask, text)
        colours = " ".join("%s/%d" % ("-" if fg is None else "%x" % fg, bg) for _, fg, bg in row)
        lines.append((text, colours))
    return lines


def differences(expected, shown):
    """Lines saying where two grids differ (none when they agree)."""
    found = []
    for r, (a, b) in enumerate(zip(normalised(expected), normalised(shown)), start=1):
        if a[0] != b[0]:
            found.append("row %d text: picture %r, program %r" % (r, a[0], b[0]))
        elif a[1] != b[1]:
            found.append("row %d colours differ" % r)
    return found


def picture_path(name, docs=None):
    return Path(docs or ROOT / "docs") / (name + ".svg")


LABEL_SHEET = ROOT / "docs" / "label-sheet.png"
# Pixels a PDF point: the A4 sheet at 60 dpi.
LABEL_SHEET_DPI = 60


def label_sheet(build_bin, png):
    """The demo database's labels on an A4 sheet of L7160 with their
    outlines, as vestrope-labels writes the PDF, turned into a PNG by
    poppler's pdftoppm."""
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        subprocess.run([str(build_bin / "vestrope-demo"), str(work)], check=True,
                       stdout=subprocess.DEVNULL)
        pdf = work / "labels.pdf"
        subprocess.run([str(build_bin / "vestrope-labels"), "--sheet", "L7160", "--outline",
                        "-o", str(pdf), str(work / "SUITE.STA")], check=True,
                       env={"PATH": "/usr/bin:/bin", "HOME": str(work), "LANG": "C.UTF-8"})
        subprocess.run(["pdftoppm", "-png", "-r", str(LABEL_SHEET_DPI), "-singlefile", str(pdf),
                        str(Path(png).with_suffix(""))], check=True)


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    build_bin = Path(args[0]) if args else ROOT / "build" / "bin"
    shots = capture(build_bin)
    stale = []
    for name, title in PICTURES.items():
        path = picture_path(name)
        if check:
            try:
                drawn = from_svg(path.read_text(encoding="utf-8"))
            except (OSError, ET.ParseError, KeyError, ValueError, TypeError, IndexError) as e:
                stale.append("%s: cannot be read back (%s)" % (path, e))
                continue
            stale += ["%s: %s" % (path.name, d) for d in differences(drawn, shots[name])]
        else:
            path.write_text(to_svg(shots[name], title), encoding="utf-8")
            print("wrote %s" % path.relative_to(ROOT))
    if check:
        with tempfile.TemporaryDirectory() as out:
            fresh = Path(out) / LABEL_SHEET.name
            label_sheet(build_bin, fresh)
            if not LABEL_SHEET.exists() or fresh.read_bytes() != LABEL_SHEET.read_bytes():
                stale.append("%s: not the sheet vestrope-labels makes" % LABEL_SHEET.name)
    else:
        label_sheet(build_bin, LABEL_SHEET)
        print("wrote %s" % LABEL_SHEET.relative_to(ROOT))
    if stale:
        print("\n".join(stale), file=sys.stderr)
        print("the pictures no longer show the program; redraw them with "
              "python3 scripts/screenshots.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
