"""The README's pictures show what the program shows: each docs/*.svg,
read back cell by cell, equals a fresh capture of the same screen (text
and colours; the clock and the date masked), and each renders into a PNG;
the picture of a label sheet is the one vestrope-labels and pdftoppm make
of the demo database."""

import importlib.util
import math
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]


def load_screenshots():
    spec = importlib.util.spec_from_file_location("screenshots", ROOT / "scripts" / "screenshots.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def check_reading_back(shots, screen):
    # The drawing and the reading back are one another's inverse, so a
    # stale picture is seen for what it is and not hidden by the drawing.
    drawn = shots.from_svg(shots.to_svg(screen, "t"))
    assert shots.differences(drawn, screen) == [], "drawing and reading back disagree"
    changed = [row[:] for row in screen]
    ch, fg, bg = changed[24][40]
    changed[24][40] = (ch, fg, (bg + 1) % 16)
    assert shots.differences(drawn, changed), "a changed colour went unseen"
    changed[0][0] = ("X", 7, 0)
    assert shots.differences(drawn, changed), "a changed character went unseen"


def check_renders(path, out_dir, size):
    rsvg = shutil.which("rsvg-convert")
    assert rsvg, "rsvg-convert is not installed (Debian package librsvg2-bin)"
    png = Path(out_dir) / (path.stem + ".png")
    proc = subprocess.run([rsvg, "-o", str(png), str(path)], stderr=subprocess.PIPE, timeout=60)
    assert proc.returncode == 0, "%s does not render: %s" % (path, proc.stderr.decode(errors="replace"))
    data = png.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "%s: rsvg-convert wrote no PNG" % path
    width, height = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    assert (width, height) == size, "%s: %d x %d pixels" % (path, width, height)


def main(build_bin):
    shots = load_screenshots()
    screens = shots.capture(build_bin)
    check_reading_back(shots, screens["export"])
    stale = []
    for name in shots.PICTURES:
        drawn = shots.from_svg(shots.picture_path(name).read_text(encoding="utf-8"))
        stale += ["%s: %s" % (name, d) for d in shots.differences(drawn, screens[name])]
    assert not stale, "the pictures no longer show the program (redraw them with " \
        "python3 scripts/screenshots.py):\n" + "\n".join(stale)
    with tempfile.TemporaryDirectory() as out:
        for name in shots.PICTURES:
            check_renders(shots.picture_path(name), out, (80 * shots.CELL_W, 25 * shots.CELL_H))
        # The label sheet, made again from the demo database: the same
        # pixels, an A4 page at the picture's resolution.
        fresh = Path(out) / "label-sheet.png"
        shots.label_sheet(build_bin, fresh)
        data = fresh.read_bytes()
        assert data[:8] == b"\x89PNG\r\n\x1a\n", "pdftoppm wrote no PNG"
        width, height = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
        dpi = shots.LABEL_SHEET_DPI
        assert (width, height) == (math.ceil(210 / 25.4 * dpi), math.ceil(297 / 25.4 * dpi)), \
            (width, height)
        assert data == shots.LABEL_SHEET.read_bytes(), \
            "docs/label-sheet.png is not the sheet vestrope-labels makes (redraw it with " \
            "python3 scripts/screenshots.py)"


if __name__ == "__main__":
    h.run_test(main)
