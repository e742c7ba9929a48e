#!/usr/bin/env python3
"""The labels of a vestrope-labels PDF on Avery L7160, read back with
pdftotext -bbox-layout, as CSV for a mail-merge label program: a header
line l1..l8 and one record a label, each printed line of the label in a
field of its own (the name line or two, then the address lines), so that
the other program sets the very texts vestrope-labels printed.

    python3 bench/labels_csv.py LABELS.pdf OUT_DIR [RECORDS_A_FILE]

writes OUT_DIR/labels-0001.csv, labels-0002.csv, ... of RECORDS_A_FILE
records each (all in one file when 0, the default) and prints the number
of labels.
"""
import csv
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

# Avery L7160 in points, as the glabels template database gives it: 3 x 7
# labels of 181.4 x 108 at 21.2, 43.9, one every 187.2 across and 108 down.
X0, Y0, DX, DY, ACROSS, DOWN = 21.2, 43.9, 187.2, 108.0, 3, 7
FIELDS = 8  # two name lines and six address parts at most

NS = "{http://www.w3.org/1999/xhtml}"


def labels(pdf):
    xhtml = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"],
                           check=True, capture_output=True).stdout
    found = {}
    for page_number, page in enumerate(ET.fromstring(xhtml).iter(NS + "page")):
        for line in page.iter(NS + "line"):
            x = (float(line.get("xMin")) + float(line.get("xMax"))) / 2
            y = (float(line.get("yMin")) + float(line.get("yMax"))) / 2
            column = int((x - X0) // DX)
            row = int((y - Y0) // DY)
            if not (0 <= column < ACROSS and 0 <= row < DOWN):
                raise SystemExit(f"{pdf}: a line outside the labels on page {page_number + 1}")
            place = (page_number, row, column)
            words = " ".join(word.text or "" for word in line.iter(NS + "word"))
            found.setdefault(place, []).append((y, words))
    for place in sorted(found):
        yield [text for _, text in sorted(found[place])]


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    pdf, out_dir = sys.argv[1], sys.argv[2]
    per_file = int(sys.argv[3]) if len(sys.argv) == 4 else 0
    os.makedirs(out_dir, exist_ok=True)
    records = list(labels(pdf))
    if not records:
        raise SystemExit(f"{pdf}: no label text on any page")
    for lines in records:
        if len(lines) > FIELDS:
            raise SystemExit(f"{pdf}: a label of {len(lines)} lines: {lines[0]}")
    per_file = per_file or len(records)
    for start in range(0, len(records), per_file):
        name = os.path.join(out_dir, f"labels-{start // per_file + 1:04d}.csv")
        with open(name, "w", newline="", encoding="utf-8") as out:
            writer = csv.writer(out, lineterminator="\n")
            writer.writerow([f"l{n}" for n in range(1, FIELDS + 1)])
            for lines in records[start:start + per_file]:
                writer.writerow(lines + [""] * (FIELDS - len(lines)))
    print(len(records))


if __name__ == "__main__":
    main()
