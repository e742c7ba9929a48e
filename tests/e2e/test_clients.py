"""The line formats as the programs a user has read them: Python's csv and
csvkit read every TSV cell back, LibreOffice Calc with the filter that
--calc-filter prints keeps every cell and every leading zero, and a file
made with --mailing holds exactly the letters vestrope-labels makes labels
for, none to the deceased."""
import csv
import io
import json
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

sys.dont_write_bytecode = True
import harness as h  # noqa: E402
from test_cli import run, write_database  # noqa: E402


def client_family(directory):
    """Names with quotes begun, inside and left open by a cut at a double
    blank, tabs and CP437 letters; postcodes, telephones and dates with
    leading zeros; a deceased husband, a man born long ago, a person with
    nowhere to write to, a first wife who still names a remarried man."""
    persons = {
        1: dict(sex=b"M", surname=b'"Old  Manse"', given=b"Walt\ter", birth=(1950, 312),
                marriage=1),
        2: dict(sex=b"F", surname=b'"Old Manse"', given=b"J\x94rg \"J\"", birth=(0, 317),
                marriage=1),
        3: dict(sex=b"M", surname=b"M\x81ller", given=b"Hans", birth=(1930, 101),
                death=(1990, 0), marriage=2),
        4: dict(sex=b"F", surname=b"M\x81ller", given=b"Ren\x82e", birth=(1932, 0), marriage=2,
                address=2),
        5: dict(sex=b"M", surname=b"Oak", given=b"Old", birth=(1880, 101), address=3),
        6: dict(sex=b"F", surname=b"Nil", given=b"Nora", birth=(1970, 0)),
        7: dict(sex=b"F", surname=b"Stone", given=b"Lisa", marriage=3, address=4),
        8: dict(sex=b"M", surname=b"Stone", given=b"Ray", marriage=4),
        9: dict(sex=b"F", surname=b"Lake", given=b"Jane", marriage=4, flags=1),
    }
    marriages = {1: dict(a=1, b=2, date=(1975, 601), address=1),
                 2: dict(a=3, b=4, date=(1955, 0)),
                 3: dict(a=8, b=7, date=(1980, 0), status=b"Divorced"),
                 4: dict(a=8, b=9, date=(1990, 0), address=5)}
    addresses = {
        1: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"0612345678",
                parts=[b"The \"Forge\"", b"", b"Seabridge", b"", b"01234", b""]),
        2: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"0044 1632",
                parts=[b"\"Rose  Cottage\"", b"K\x94ln", b"", b"", b"00501", b""]),
        3: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"",
                parts=[b"3 Elm Row", b"", b"", b"", b"09999", b""]),
        4: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"",
                parts=[b"4 Mill Lane", b"", b"Thornby", b"", b"", b""]),
        5: dict(date=(1995, 101), phone=(0, 0, 0), phonetext=b"007",
                parts=[b"5 Quay", b"", b"Thornby", b"", b"00123", b""]),
    }
    write_database(directory, persons, marriages, {}, addresses, 2)


def cells(data):
    """The JSON export's values as the texts a CSV or TSV cell holds."""
    return [[str(v) for v in o.values()] for o in json.loads(data)]


def check_tsv_readers(export, db, root):
    args = ["-d", db, "-c", "all", "--dates", "digits"]
    want = cells(run(export, *args, "-f", "json").stdout)
    names = run(export, *args, "-f", "tsv", "--list-columns").stdout.decode().split()
    tsv = run(export, *args, "-f", "tsv")
    assert tsv.returncode == 0, tsv.stderr
    text = tsv.stdout.decode("utf-8")
    assert '"Old' in text and "○" in text and "ö" in text, text
    table = list(csv.reader(io.StringIO(text, newline=""), delimiter="\t"))
    assert table == [names] + want, table
    path = root / "family.tsv"
    path.write_bytes(tsv.stdout)
    if shutil.which("csvjson") is None:
        print("SKIP: csvkit is not installed (scripts/install-packages.sh installs it)")
    else:
        r = subprocess.run(["csvjson", "-t", "-I", str(path)], capture_output=True, timeout=120)
        assert r.returncode == 0, r.stderr.decode()
        got = [[v if v is not None else "" for v in o.values()] for o in json.loads(r.stdout)]
        assert got == want, got
    return path, [names] + want


TABLE = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
OFFICE = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
TEXT = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"


def ods_cells(path):
    """The first sheet's cells: (text, value type), trailing empties off."""
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("content.xml"))
    sheet = next(root.iter(TABLE + "table"))
    rows = []
    for row in sheet.iter(TABLE + "table-row"):
        out = []
        for cell in row:
            if cell.tag not in (TABLE + "table-cell", TABLE + "covered-table-cell"):
                continue
            value = "\n".join("".join(p.itertext()) for p in cell.findall(TEXT + "p"))
            kind = cell.get(OFFICE + "value-type")
            out += [(value, kind)] * int(cell.get(TABLE + "number-columns-repeated", "1"))
        while out and out[-1] == ("", None):
            out.pop()
        for _ in range(int(row.get(TABLE + "number-rows-repeated", "1"))):
            rows.append(out)
    while rows and not rows[-1]:
        rows.pop()
    return rows


def check_calc(export, db, tsv, table, root):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if soffice is None:
        print("SKIP: LibreOffice is not installed (scripts/install-packages.sh installs it)")
        return
    got = run(export, "-d", db, "-c", "all", "--dates", "digits", "-f", "tsv", "--calc-filter")
    assert got.returncode == 0, got.stderr
    infilter = got.stdout.decode().strip()
    assert infilter.startswith("CSV:9,34,76,1,1/1/2/1/3/1/4/1/5/2/"), infilter
    profile = Path(tempfile.mkdtemp(prefix="lo-", dir=root))
    out = root / "calc"
    r = subprocess.run([soffice, "-env:UserInstallation=" + profile.as_uri(), "--headless",
                        "--infilter=" + infilter, "--convert-to", "ods", "--outdir", str(out),
                        str(tsv)], capture_output=True, timeout=240, cwd=root,
                       env={"HOME": str(root), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"})
    assert r.returncode == 0, r
    sheet = ods_cells(out / (tsv.stem + ".ods"))
    def trimmed(row):
        while row and not row[-1]:
            row = row[:-1]
        return row
    assert [[v for v, _ in row] for row in sheet] == [trimmed(row) for row in table], (sheet, table)
    names = table[0]
    for row in sheet[1:]:
        for name, (value, kind) in zip(names, row):
            if value and not name.endswith("id"):
                assert kind == "string", (name, value, kind)
    everything = {v for row in sheet for v, _ in row}
    for kept in ("01234", "0612345678", "00000317", "00123", "007", '"Old', 'The "Forge"'):
        assert kept in everything, (kept, sorted(everything))


def pdf_pages(path):
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", str(path), "-"], check=True,
                          capture_output=True, text=True).stdout
    return [[line for line in page.splitlines() if line] for page in text.split("\f") if page.strip()]


def check_mailing(export, labels, db, root):
    """The letters and the labels of the same rules: the same persons in the
    same order, the same name lines and addresses, the same counts."""
    deaths = {o["id"]: o["death_date"] for o in
              json.loads(run(export, "-d", db, "-c", "dates", "-f", "json").stdout)}
    births = {o["id"]: o["birth_date"] for o in
              json.loads(run(export, "-d", db, "-c", "dates", "-f", "json").stdout)}
    for columns, switches in (("address,husband-surname,couples", []),
                              ("address,husband-surname", ["--no-couples"]),
                              ("address,couples", ["--own-surnames"]),
                              ("address,husband-surname,couples", ["--include-deceased"]),
                              ("address,husband-surname,couples", ["--max-age", "0"])):
        living = [s for s in switches if s in ("--include-deceased", "--max-age", "0")]
        letters = run(export, "-d", db, "-c", columns, "-f", "csv", "--mailing", "-v", *living)
        assert letters.returncode == 0, letters.stderr
        rows = list(csv.DictReader(io.StringIO(letters.stdout.decode("utf-8"), newline="")))
        pdf = root / "labels.pdf"
        made = run(labels, "-d", db, "--envelope", "DL", "-o", pdf, "-v", *switches)
        assert made.returncode == 0, made.stderr
        pages = pdf_pages(pdf)
        got = [[r["name_line"]] + [r["address%d" % i] for i in range(1, 7) if r["address%d" % i]]
               for r in rows]
        assert got == pages, (switches, got, pages)
        # The same counts and the same persons listed, under the same words.
        said = letters.stderr.decode().splitlines()
        told = made.stderr.decode().splitlines()
        assert said[1:] == told[1:], (switches, said, told)
        counts = re.search(r"(\d+) deceased, (\d+) without an address, (\d+) couples combined",
                           told[0]).groups()
        assert "%d lines, %s deceased, %s without an address, %s couples combined" % (
            (len(rows),) + counts) in said[0], (said[0], told[0])
        combined = [int(line.split(":")[1].split()[0]) for line in told if "couple combined:" in line]
        assert [int(r["id"]) for r in rows if " & " in r["name_line"]] == combined, switches
        assert len({r["id"] for r in rows}) == len(rows), "nobody twice"
        if not living:
            for r in rows:
                who = int(r["id"])
                assert not deaths[who], ("a letter to the deceased", switches, r)
                assert not births[who] or births[who][:4] == "0000" or \
                    int(births[who][:4]) > 1900, ("a letter to one born long ago", r)
        for r in rows:
            assert any(r["address%d" % i] for i in range(1, 7)), ("no address", r)


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope-export", "vestrope-labels", "vestrope-demo")
        export = box.program("vestrope-export")
        labels = box.program("vestrope-labels")
        family = box.root / "family"
        client_family(family)
        demo = box.root / "demo"
        assert run(box.program("vestrope-demo"), demo).returncode == 0

        tsv, table = check_tsv_readers(export, family, box.root)
        check_calc(export, family, tsv, table, box.root)
        for db in (family, demo):
            check_mailing(export, labels, db, box.root)


if __name__ == "__main__":
    h.run_test(main)
