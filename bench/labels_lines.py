#!/usr/bin/env python3
"""The lines of a labels PDF, read back with pdftotext -bbox-layout, for
bench/labels_yardstick.c: "page W H" for each page, then "X Y SIZE TEXT"
for each line (its top-left corner and its font size in points, the size
from the line's height: DejaVu Sans' line is 1.164 times its size,
kept to a quarter point, since pdftotext's rounding would otherwise make
every line a size of its own and the yardstick pay for a font each).

    python3 bench/labels_lines.py LABELS.pdf > LINES
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/1999/xhtml}"
LINE_HEIGHT = 1.164


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    xhtml = subprocess.run(["pdftotext", "-bbox-layout", sys.argv[1], "-"],
                           check=True, capture_output=True).stdout
    out = sys.stdout
    for page in ET.fromstring(xhtml).iter(NS + "page"):
        out.write(f"page {page.get('width')} {page.get('height')}\n")
        for line in page.iter(NS + "line"):
            y0, y1 = float(line.get("yMin")), float(line.get("yMax"))
            words = " ".join(word.text or "" for word in line.iter(NS + "word"))
            out.write(f"{float(line.get('xMin')):.3f} {y0:.3f} {round((y1 - y0) / LINE_HEIGHT * 4) / 4:.2f} {words}\n")


if __name__ == "__main__":
    main()
