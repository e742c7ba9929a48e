"""vestrope-export and vestrope-check, run as a script would run them."""
import csv
import io
import json
import os
import re
import signal
import struct
import subprocess
import time
from pathlib import Path

import harness as h

DB_ID = bytes([0x10, 0x32, 0x54, 0x76, 0x98, 0xBA])


def word(value):
    return struct.pack("<h", value)


def text(value, width):
    return value.ljust(width, b" ")[:width]


def record(length, fields):
    out = bytearray(length)
    for offset, data in fields:
        out[offset:offset + len(data)] = data
    return bytes(out)


def write_database(directory, persons, marriages, places, addresses, layout):
    """NAME, ADDRESS, MISC, INDEX and SELECT.WRK from plain tuples."""
    directory.mkdir(parents=True, exist_ok=True)
    n = max(persons)
    name = [record(100, [(0, b"N"), (3, word(n)), (5, DB_ID)])]
    for pid in range(1, n + 1):
        p = persons.get(pid)
        if p is None:
            name.append(bytes(100))
            continue
        name.append(record(100, [
            (3, word(p.get("p1", 0))), (5, word(p.get("p2", 0))), (13, word(p.get("places", 0))),
            (15, word(p.get("marriage", 0))), (19, word(p.get("address", 0))),
            (34, bytes([p.get("flags", 0)])), (37, p["sex"]),
            (38, word(p.get("birth", (0, 0))[0]) + word(p.get("birth", (0, 0))[1])),
            (44, word(p.get("death", (0, 0))[0]) + word(p.get("death", (0, 0))[1])),
            (50, text(p["surname"], 20)), (70, text(p["given"], 30))]))
    (directory / "NAME.DAT").write_bytes(b"".join(name))

    length = 108 if layout == 1 else 152
    count = max(addresses) if addresses else 0
    addr = [record(length, [(0, b"A"), (1, word(0 if layout == 1 else 1)), (3, word(count)),
                            (5, DB_ID)])]
    widths1 = [(24, 30), (54, 30), (84, 15), (99, 4), (103, 5)]
    widths2 = [(32, 30), (62, 30), (92, 20), (112, 12), (124, 12), (136, 16)]
    for ref in range(1, count + 1):
        a = addresses[ref]
        fields = [(10, word(a["date"][0]) + word(a["date"][1]))]
        if layout == 1:
            fields.append((18, b"".join(word(g) for g in a["phone"])))
            fields += [(o, text(v, w)) for (o, w), v in zip(widths1, a["parts"])]
        else:
            fields.append((18, text(a["phonetext"], 14)))
            fields += [(o, text(v, w)) for (o, w), v in zip(widths2, a["parts"])]
        addr.append(record(length, fields))
    (directory / "ADDRESS.DAT").write_bytes(b"".join(addr))

    misc_count = max(list(marriages) + list(places) + [0])
    misc = [record(50, [(0, b"M"), (3, word(misc_count)), (5, DB_ID)])]
    for ref in range(1, misc_count + 1):
        if ref in marriages:
            m = marriages[ref]
            misc.append(record(50, [(4, word(m["a"])), (8, word(m.get("address", 0))),
                                    (12, word(m["date"][0]) + word(m["date"][1])),
                                    (20, word(m.get("place", 0))), (22, word(m["b"])),
                                    (38, text(m.get("status", b""), 12))]))
        else:
            pl = places.get(ref, (b"", b""))
            misc.append(record(50, [(6, text(pl[0], 22)), (28, text(pl[1], 22))]))
    (directory / "MISC.DAT").write_bytes(b"".join(misc))

    index = record(28, [(0, b"X"), (1, bytes([28 | 128])), (2, DB_ID), (12, word(n))])
    index += b"".join(word(pid) for pid in range(n, 0, -1))
    (directory / "INDEX.DAT").write_bytes(index)

    flags_records = (n + 99) // 100
    select = [record(101, [(0, b"W"), (1, bytes([5])), (2, DB_ID), (13, word(n)),
                           (15, word((n + 1) // 2))])]
    for r in range(flags_records):
        select.append(record(101, [(0, bytes(1 if (r * 100 + i) % 2 == 0 else 0
                                             for i in range(100)))]))
    (directory / "SELECT.WRK").write_bytes(b"".join(select))


def tricky_database(directory, layout):
    persons = {
        1: dict(sex=b"M", surname=b"M\x81ller, Jr.", given=b'Hans "Hansi"', birth=(1902, 314),
                death=(1980, 0), places=10, marriage=20, address=1, p1=3, p2=4),
        2: dict(sex=b"F", surname=b"\x92r\x94", given=b"Ren\x82e", birth=(1905, 1300),
                places=11, marriage=20),
        3: dict(sex=b"M", surname=b"O\"Neil", given=b"Se\x1bn\x01x", birth=(0, 312), address=2),
        4: dict(sex=b"F", surname=b"Smith  cut here", given=b" Ann", birth=(1850, 229),
                flags=128, marriage=21),
        6: dict(sex=b"X", surname=b"Lone,ly", given=b"Pat", death=(1999, 1231)),
    }
    marriages = {20: dict(a=1, b=2, date=(1925, 620), place=12, address=2),
                 21: dict(a=4, b=3, date=(1870, 0), status=b"Divorced")}
    places = {10: (b"K\x94ln, Rhein", b"Z\x81rich"), 11: (b"\xA5o\xA4o", b'Quote "Town"'),
              12: (b"St Anne's, Thornby", b"")}
    addresses = {
        1: dict(date=(1950, 101), phone=(555, 201, 3344), phonetext=b"+49 221 12 34",
                parts=[b"Elm Cottage", b"Church Lane, East", b"Thornby", b"Kest", b"40112",
                       b"D\x84nemark"]),
        2: dict(date=(1960, 101), phone=(0, 0, 0), phonetext=b"",
                parts=[b'The "Old" Forge', b"", b"Seabridge", b"", b"", b""]),
    }
    write_database(directory, persons, marriages, places, addresses, layout)


# What the screen shows for the bytes 0x00-0x1F and 0x7F: code page 437's
# glyphs, NUL as a blank.
GLYPHS = dict(enumerate(" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"))
GLYPHS[0x7F] = "⌂"


def shown(data):
    """Bytes as the screen shows them."""
    return data.decode("cp437").translate(GLYPHS)


def run(program, *args, **kw):
    return subprocess.run([str(program)] + [str(a) for a in args], capture_output=True, **kw)


def mailmerge_rows(data, names):
    """The MailMerge file's values, each as text through the suite's table;
    the column forms come from the names."""
    parts = []
    for name in names:
        if name.endswith("id"):
            parts.append(r"(\d+)")
        elif name.endswith("date"):
            parts.append(r'(\d{8}|"")')
        else:
            parts.append(r'"(.*?)"')
    pattern = re.compile("^" + ",".join(parts) + "$", re.S)
    rows = []
    assert data.endswith(b"\r\n") or not data
    for line in data.split(b"\r\n")[:-1]:
        m = pattern.match(shown(line))
        assert m, "cannot read the line %r as %s" % (line, names)
        rows.append(['' if v == '""' else v for v in m.groups()])
    return rows


def check_formats_read_back(export, db, layout):
    for options in ("all", "address,husband-surname,couples", "dates,places"):
        base = ["-d", db, "-c", options]
        mm = run(export, *base)
        assert mm.returncode == 0, mm.stderr
        raw = run(export, *base, "-f", "csv", "--dates", "digits")
        assert raw.returncode == 0, raw.stderr
        table = list(csv.reader(io.StringIO(raw.stdout.decode("utf-8"), newline="")))
        names, rows = table[0], table[1:]
        assert raw.stdout.count(b"\r\n") >= len(table), "CSV lines end in CR LF"
        expected = mailmerge_rows(mm.stdout, names)
        assert rows == expected, (layout, options, rows, expected)
        assert len(names) == len(set(names))
        assert ("address6" in names) == (layout == 2 and options != "dates,places")

        for fmt in ("json", "jsonl"):
            out = run(export, *base, "-f", fmt, "--dates", "digits")
            assert out.returncode == 0, out.stderr
            body = out.stdout.decode("utf-8")
            objects = json.loads(body) if fmt == "json" else [json.loads(l) for l in body.splitlines()]
            assert [list(o) for o in objects] == [names] * len(objects)
            for obj, row in zip(objects, expected):
                values = [str(v) if isinstance(v, int) else v for v in obj.values()]
                assert values == row, (fmt, values, row)
                assert all(isinstance(obj[k], int) for k in names if k.endswith("id"))
            assert len(objects) == len(expected)

        # ISO dates: the reduced precision, and the digits for what is no date.
        iso = run(export, *base, "-f", "csv")
        iso_rows = list(csv.DictReader(io.StringIO(iso.stdout.decode("utf-8"), newline="")))
        if options == "dates,places":
            births = {r["id"]: r["birth_date"] for r in iso_rows}
            assert births["1"] == "1902-03-14" and births["2"] == "19051300", births
            assert births["3"] == "00000312" and births["4"] == "18500229", births
            deaths = {r["id"]: r["death_date"] for r in iso_rows}
            assert deaths["1"] == "1980" and deaths["6"] == "1999-12-31", deaths


def check_text_values(export, db):
    out = run(export, "-d", db, "-c", "all", "-f", "json")
    rows = {o["id"]: o for o in json.loads(out.stdout.decode("utf-8"))}
    assert rows[1]["surname"] == "Müller, Jr." and rows[1]["given_names"] == 'Hans "Hansi"'
    assert rows[1]["spouse_given_names"] == "Renée"
    assert rows[1]["birth_place"] == "Köln, Rhein"
    assert rows[3]["given_names"] == "Se←n☺x" and rows[3]["surname"] == 'O"Neil'
    assert rows[4]["surname"] == "Smith" and rows[4]["given_names"] == " Ann"
    bom = run(export, "-d", db, "-f", "csv", "--bom", "--no-header")
    assert bom.stdout.startswith(b"\xef\xbb\xbf1,"), bom.stdout[:20]

    # The other separators read back as the CSV does; the column list is
    # the header's.
    plain = run(export, "-d", db, "-c", "all", "-f", "csv").stdout.decode()
    table = list(csv.reader(io.StringIO(plain, newline="")))
    semi = run(export, "-d", db, "-c", "all", "-f", "csv", "--delimiter", ";").stdout.decode()
    assert list(csv.reader(io.StringIO(semi, newline=""), delimiter=";")) == table
    assert semi != plain
    tsv = run(export, "-d", db, "-c", "all", "-f", "tsv").stdout.decode()
    assert tsv.endswith("\n") and "\r" not in tsv and '"Hans ""Hansi"""' in tsv
    assert list(csv.reader(io.StringIO(tsv, newline=""), delimiter="\t")) == table
    names = run(export, "-d", db, "-c", "all", "--list-columns")
    assert names.returncode == 0 and names.stdout.decode().splitlines() == table[0], names


def check_control_bytes(export, check, root):
    """A name holding CR LF, NUL, ESC and BEL: F4's file has the bytes as
    stored, CSV, TSV and JSON show them as the screen does, and nothing of
    them reaches a terminal; vestrope-check shows a damaged type byte so."""
    d = root / "controls"
    write_database(d, {1: dict(sex=b"M", surname=b"Cr\r\nLf\x00x", given=b"Esc\x1b[2J\x07")},
                   {}, {}, {}, 2)
    mm = run(export, "-d", d, "-c", "none")
    assert mm.stdout == b'1,"Mr.","Cr\r\nLf\x00x","Esc\x1b[2J\x07"\r\n', mm.stdout
    surname, given = "Cr♪◙Lf x", "Esc←[2J•"
    for fmt, line in (("csv", "1,Mr.,%s,%s\r\n" % (surname, given)),
                      ("tsv", "1\tMr.\t%s\t%s\n" % (surname, given)),
                      ("jsonl", '{"id":1,"title":"Mr.","surname":"%s","given_names":"%s"}\n'
                       % (surname, given))):
        out = run(export, "-d", d, "-c", "none", "-f", fmt, "--no-header" if fmt != "jsonl" else "-v")
        assert out.stdout.decode() == line, (fmt, out.stdout)
    for byte, glyph in ((b"\r", "♪"), (b"\x1b", "←"), (b"\x00", " "), (b"\x08", "◘")):
        damage(d, "NAME.DAT", 0, byte)
        r = run(check, "-d", d)
        assert b"\x1b" not in r.stdout and b"\r" not in r.stdout and b"\x08" not in r.stdout, r
        assert ('NAME.DAT: found, type "%s"' % glyph) in r.stdout.decode(), r.stdout
        assert json.loads(run(check, "--json", "-d", d).stdout)["files"]["NAME"]["type"] == glyph


def damage(directory, name, offset, data):
    path = directory / name
    content = bytearray(path.read_bytes())
    content[offset:offset + len(data)] = data
    path.write_bytes(bytes(content))


def check_opener_faults(export, root, demodb):
    cases = [
        ("missing NAME", lambda d: (d / "NAME.DAT").unlink(), [], "NAME.DAT: no such file"),
        ("NAME type", lambda d: damage(d, "NAME.DAT", 0, b"n"), [],
         'NAME.DAT: is not a NAME file (its first byte is not "N")'),
        ("missing ADDRESS", lambda d: (d / "ADDRESS.DAT").unlink(), [], "ADDRESS.DAT: no such file"),
        ("ADDRESS type", lambda d: damage(d, "ADDRESS.DAT", 0, b"Q"), [],
         'ADDRESS.DAT: is not an ADDRESS file (its first byte is not "A")'),
        ("ADDRESS id", lambda d: damage(d, "ADDRESS.DAT", 9, b"\x00"), [],
         "ADDRESS.DAT: belongs to another database than {d}/NAME.DAT"),
        ("MISC type", lambda d: damage(d, "MISC.DAT", 0, b"m"), [],
         'MISC.DAT: is not a MISC file (its first byte is not "M")'),
        ("MISC id", lambda d: damage(d, "MISC.DAT", 5, b"\xff"), [],
         "MISC.DAT: belongs to another database than {d}/NAME.DAT"),
        ("MISC count", lambda d: damage(d, "MISC.DAT", 3, word(-5)), [],
         "MISC.DAT: has a record count in its header that no table can be made for"),
        ("missing SELECT", lambda d: (d / "SELECT.WRK").unlink(), ["-s", "saved"],
         "SELECT.WRK: no such file"),
        ("SELECT format", lambda d: damage(d, "SELECT.WRK", 1, b"\x04"), ["-s", "saved"],
         'SELECT.WRK: is not a SELECT work file (it does not begin with "W" and the code 5)'),
        ("SELECT count", lambda d: damage(d, "SELECT.WRK", 13, word(99)), ["-s", "saved"],
         "SELECT.WRK: was made for another database than {d}/NAME.DAT (its database id or person count differs)"),
        ("missing INDEX", lambda d: (d / "INDEX.DAT").unlink(), ["-r", "index"],
         "INDEX.DAT: no such file"),
        ("INDEX type", lambda d: damage(d, "INDEX.DAT", 0, b"Y"), ["-r", "index"],
         'INDEX.DAT: is not an INDEX file (its first byte is not "X")'),
        ("INDEX id", lambda d: damage(d, "INDEX.DAT", 2, b"\x00"), ["-r", "index"],
         "INDEX.DAT: belongs to another database than {d}/NAME.DAT"),
        ("INDEX count", lambda d: damage(d, "INDEX.DAT", 12, word(3)), ["-r", "index"],
         "INDEX.DAT: is incomplete: it was made for another person count than {d}/NAME.DAT's"),
        ("no persons", lambda d: damage(d, "NAME.DAT", 3, word(0)), [],
         "NAME.DAT: holds no persons; there is nothing to export"),
    ]
    for i, (what, spoil, args, message) in enumerate(cases):
        d = root / ("bad%d" % i)
        assert run(demodb, d).returncode == 0
        spoil(d)
        out = root / "kept.txt"
        out.write_bytes(b"the old export\r\n")
        r = run(export, "-d", d, "-o", out, *args)
        expected = "vestrope-export: %s/%s\n" % (d, message.format(d=d))
        assert r.returncode == 1, (what, r.returncode, r.stderr)
        assert r.stderr.decode() == expected, (what, r.stderr.decode(), expected)
        assert out.read_bytes() == b"the old export\r\n", what
        assert [p.name for p in root.iterdir() if p.name.startswith(".kept")] == [], what
        check = run(Path(export).parent / "vestrope-check", "-d", d)
        assert check.returncode == 1, (what, check.stdout)
        assert message.format(d=d) in check.stdout.decode(), (what, check.stdout.decode())


def check_refusals_and_usage(export, demo):
    for target in ("NAME.DAT", "MISC.DAT", "SUITE.STA", "PRINTER.TBL"):
        before = (demo / target).read_bytes()
        r = run(export, "-o", demo / target, demo / "SUITE.STA")
        assert r.returncode == 1 and b"the export is not written over it" in r.stderr, r.stderr
        assert (demo / target).read_bytes() == before
    r = run(export, "--format", "xml")
    assert r.returncode == 2 and b"Usage: vestrope-export" in r.stderr and r.stdout == b""
    # The option errors of GNU tools, and a unique prefix for the option.
    usage = ("Usage: vestrope-export [OPTION]... [STATEFILE]\n"
             "Try 'vestrope-export --help' for more information.\n")
    for args, said in ((["--help=foo"], "option '--help' doesn't allow an argument"),
                       (["--da", "."], "option '--da' is ambiguous; possibilities: "
                                       "'--database' '--dates'"),
                       (["-c", "address,bogus"], "--columns: unknown column 'bogus'"),
                       (["-q"], "invalid option -- 'q'")):
        r = run(export, *args)
        assert r.returncode == 2 and r.stderr.decode().startswith("vestrope-export: " + said), r
        assert r.stderr.decode().endswith(usage), r
    r = run(export, "--datab", demo, "--form=csv", "-vc", "none")
    assert r.returncode == 0 and r.stdout.startswith(b"id,title,surname,given_names\r\n"), r
    check = Path(export).parent / "vestrope-check"
    r = run(check, "--json=yes")
    assert r.returncode == 2 and r.stderr.startswith(
        b"vestrope-check: option '--json' doesn't allow an argument\n"), r
    r = run(check, "--data", demo, "--js")
    assert r.returncode == 0 and json.loads(r.stdout)["stops"] is False, r
    r = run(export, "--help")
    assert r.returncode == 0 and b"--database DIR" in r.stdout
    r = run(export, "-V")
    assert r.returncode == 0 and re.match(rb"vestrope-export \d+\.\d+\.\d+\n", r.stdout)
    # The default is the current directory; -v tells F4's counts.
    r = run(export, "-v", cwd=demo)
    assert r.returncode == 0 and r.stdout.startswith(b"1,")
    assert re.match(rb"vestrope-export: 12 of 12 records selected for export; \d+ lines, \d+ places, "
                    rb"\d+ marriages, \d+ addresses\n$", r.stderr), r.stderr


def big_database(directory, n=30000):
    persons = {pid: dict(sex=b"M" if pid % 2 else b"F", surname=b"Surname%d" % pid,
                         given=b"Given Names %d" % pid, birth=(1900, 101), address=1)
               for pid in range(1, n + 1)}
    addresses = {1: dict(date=(1950, 101), phone=(1, 2, 3), phonetext=b"1",
                         parts=[b"A street", b"B", b"C", b"D", b"E", b"F"])}
    write_database(directory, persons, {}, {}, addresses, 2)


def check_interrupted(export, root):
    db = root / "big"
    big_database(db)
    out = root / "out" / "export.jsonl"
    out.parent.mkdir()
    out.write_bytes(b"old\n")
    caught = False
    for _ in range(20):
        p = subprocess.Popen([str(export), "-d", db, "-c", "all", "-f", "jsonl", "-o", out],
                             stderr=subprocess.PIPE)
        temp = None
        while p.poll() is None and temp is None:
            temp = next((e for e in os.scandir(out.parent) if e.name.startswith(".export")), None)
        if temp is not None:
            p.send_signal(signal.SIGTERM)
        status = p.wait(timeout=10)
        p.stderr.close()
        leftovers = [e.name for e in os.scandir(out.parent) if e.name != "export.jsonl"]
        assert leftovers == [], leftovers
        if status == -signal.SIGTERM:
            assert out.read_bytes() == b"old\n"
            caught = True
            break
        assert status == 0
        out.write_bytes(b"old\n")
    assert caught, "the export always ended before SIGTERM came"

    # A reader that goes away ends the export quietly with the status a
    # shell shows for SIGPIPE, as it ends seq or jq: the export of 30,000
    # persons is far more than a pipe holds.
    p = subprocess.Popen([str(export), "-d", db, "-c", "all", "-f", "json"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdout.close()
    assert p.wait(timeout=10) == 141
    said = p.stderr.read()
    p.stderr.close()
    assert said == b"", said
    r = subprocess.run(["bash", "-c", '"$0" -d "$1" -f jsonl | head -1; echo "${PIPESTATUS[*]}"',
                        str(export), str(db)], capture_output=True, timeout=10)
    assert r.stderr == b"" and r.stdout.endswith(b"\n141 0\n"), r
    assert r.stdout.startswith(b'{"id":1,'), r
    # Any other write error keeps its message.
    r = run(export, "-d", db, "-o", "/dev/full")
    assert r.returncode == 1 and r.stderr == b"vestrope-export: /dev/full: cannot be written " \
        b"(No space left on device)\n", r

    # Standard output to a reader that pauses: the program waits in a write
    # and ends by the signal.
    p = subprocess.Popen([str(export), "-d", db, "-c", "all", "-f", "json"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdout.read(1000)
    time.sleep(0.3)
    assert p.poll() is None, "the export should wait for its reader"
    p.send_signal(signal.SIGINT)
    assert p.wait(timeout=10) == -signal.SIGINT
    p.stdout.close()
    p.stderr.close()


def check_check(check, demo, root):
    r = run(check, "-d", demo)
    assert r.returncode == 0, r.stdout
    lines = r.stdout.decode().splitlines()
    assert lines[-1] == "F4 would export without a message"
    assert any(l.startswith("%s/NAME.DAT: found, type \"N\"" % demo) and "person count 12" in l
               for l in lines), lines
    assert any("layout 2" in l for l in lines) and any("husband's surname on" in l for l in lines)
    j = run(check, "--json", demo / "SUITE.STA")
    report = json.loads(j.stdout)
    assert j.returncode == 0 and report["stops"] is False
    assert report["files"]["NAME"]["header"]["personCount"] == 12
    assert report["files"]["SELECT"]["header"]["formatCode"] == 5

    # Records the export takes as absent: a NAME file cut short, a place
    # reference past the end of MISC, an INDEX entry naming nobody.
    d = root / "cut"
    tricky_database(d, 2)
    size = (d / "NAME.DAT").stat().st_size
    os.truncate(d / "NAME.DAT", size - 150)
    damage(d, "NAME.DAT", 100 + 13, word(300))
    damage(d, "INDEX.DAT", 28, word(999))
    r = run(check, "-d", d)
    text = r.stdout.decode()
    assert r.returncode == 0, text
    assert "1 persons of the person count lie past the end of the file: skipped" in text, text
    assert "1 placesRef past the end of its file: taken as none" in text, text
    assert "1 entries naming nobody: skipped" in text, text
    assert "(the last one partial)" in text, text
    r = run(check, "-x")
    assert r.returncode == 2 and b"Usage: vestrope-check" in r.stderr


def check_closed_descriptors(export, demo, root):
    """Started with standard output closed, no database file becomes it:
    the export says so, and -o still writes its file."""
    before = {p.name: p.read_bytes() for p in demo.iterdir()}
    r = subprocess.run(["bash", "-c", 'exec "$0" -d "$1" >&-', str(export), str(demo)],
                       capture_output=True, timeout=10)
    assert (r.returncode, r.stderr) == (1, b"vestrope-export: standard output is closed\n"), r
    assert {p.name: p.read_bytes() for p in demo.iterdir()} == before
    out = root / "closed.txt"
    r = subprocess.run(["bash", "-c", 'exec "$0" -d "$1" -o "$2" <&- >&- 2>&-', str(export),
                        str(demo), str(out)], capture_output=True, timeout=10)
    assert r.returncode == 0, r
    assert out.read_bytes() == run(export, "-d", demo).stdout
    assert {p.name: p.read_bytes() for p in demo.iterdir()} == before


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope-export", "vestrope-check", "vestrope-demo")
        export, check, demodb = (box.program(n) for n in
                                 ("vestrope-export", "vestrope-check", "vestrope-demo"))
        demo = box.root / "demo"
        assert run(demodb, demo).returncode == 0
        for layout in (1, 2):
            db = box.root / ("tricky%d" % layout)
            tricky_database(db, layout)
            check_formats_read_back(export, db, layout)
        check_text_values(export, box.root / "tricky2")
        check_control_bytes(export, check, box.root)
        check_closed_descriptors(export, demo, box.root)
        check_refusals_and_usage(export, demo)
        check_opener_faults(export, box.root, demodb)
        check_check(check, demo, box.root)
        check_interrupted(export, box.root)


if __name__ == "__main__":
    h.run_test(main)
