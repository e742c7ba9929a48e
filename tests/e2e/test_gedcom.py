"""vestrope-export -f gedcom, validated by Debian's GEDCOM library (libgedcom-perl)
and imported by a genealogy program (gramps), each as a user runs it."""
import csv
import io
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402
from test_cli import run, shown, write_database  # noqa: E402

# Validates a file against the 5.5.1 grammar; every complaint is a line.
VALIDATOR = r'''
use strict; use warnings; use Gedcom;
my $ged = Gedcom->new(gedcom_file => $ARGV[0], grammar_version => "5.5.1", read_only => 1);
print $ged->validate ? "valid\n" : "INVALID\n";
'''

LONG_PLACE = b"Sankt \x8e\x99\x9a\x81\x84\x94\x82\x8a\x85\x97\xa4\xa5 Bad"  # 22 characters


def family(directory):
    """A small family with every case the format must carry."""
    persons = {
        1: dict(sex=b"M", surname=b"Smith", given=b"John", birth=(1922, 1002), death=(1990, 500),
                places=30, marriage=21, address=1),
        2: dict(sex=b"F", surname=b"Jones", given=b"Mary", birth=(1925, 0), death=(1980, 0),
                marriage=20),
        3: dict(sex=b"F", surname=b"Green", given=b"Ann", birth=(1932, 229), marriage=21),
        4: dict(sex=b"M", surname=b"Smith", given=b"Peter", birth=(1950, 0), p1=1, p2=2),
        # Dates that are none: month 13, 31 April, a month without a year.
        5: dict(sex=b"F", surname=b"Smith", given=b"Lucy", birth=(1947, 1305), death=(1999, 431),
                p1=2, p2=1),
        6: dict(sex=b"F", surname=b"Green", given=b"Rose", birth=(0, 312), p1=3),
        7: dict(sex=b"M", surname=b"Roe", given=b"Alex", marriage=22),
        8: dict(sex=b"M", surname=b"Poe", given=b"Sam", marriage=22),
        9: dict(sex=b"F", surname=b"M\x81ller", given=b"Ren\x82e", birth=(1960, 0), places=31),
        10: dict(sex=b"M", surname=b"Smith", given=b"Bob @home"),
        11: dict(sex=b" ", surname=b"Roe", given=b"Kim", p1=7, p2=9),
    }
    marriages = {20: dict(a=1, b=2, date=(1945, 620), place=32, status=b"Divorced", address=2),
                 21: dict(a=3, b=1, date=(1960, 0)),
                 22: dict(a=8, b=7, date=(2010, 1101), place=32)}
    places = {30: (b"K\x94ln", b"Z\x81rich"), 31: (LONG_PLACE, b""), 32: (b"Thornby", b"")}
    addresses = {
        1: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"+44 1632 96078",
                parts=[b"12 High Street", b"Thornby", b"", b"TB1 2AA", b"", b""]),
        2: dict(date=(1950, 101), phone=(0, 0, 0), phonetext=b"",
                parts=[b"Rose Cottage", b"", b"", b"", b"", b""]),
    }
    write_database(directory, persons, marriages, places, addresses, 2)


def damaged(directory):
    """Links that point nowhere, to the person, round in a circle."""
    def p(given, **kw):
        return dict(sex=b"M", surname=b"Damage", given=given, **kw)
    persons = {1: p(b"Out", p1=900, p2=1), 2: p(b"Ring", p1=3), 3: p(b"Ring", p1=4),
               4: p(b"Ring", p1=2, marriage=40), 5: p(b"Stray", marriage=20, places=41, address=9),
               6: p(b"Wed", marriage=20), 7: p(b"Wed", marriage=21)}
    marriages = {20: dict(a=6, b=7, date=(1950, 0)), 21: dict(a=7, b=800, date=(1960, 0))}
    write_database(directory, persons, marriages, {}, {}, 2)


def word(data, offset):
    return int.from_bytes(data[offset:offset + 2], "little", signed=True)


def value(data):
    """A stored text as the export shows it: cut at its first double blank."""
    return shown(data).split("  ")[0].strip(" ")


def gramps_date(year, md):
    if year == 0 and md == 0:
        return ""
    month, day = md // 100, md % 100
    days = [31, 29 if year % 4 == 0 and (year % 100 or year % 400 == 0) else 28, 31, 30, 31, 30,
            31, 31, 30, 31, 30, 31]
    if not 100 <= year <= 9999 or md < 0 or (md and not (1 <= month <= 12 and
                                                         day <= days[month - 1])):
        return "(year %d, month %d, day %d)" % (year, month, day)
    if md == 0:
        return "%04d" % year
    return "%04d-%02d-%02d" % (year, month, day)


def database_tree(db):
    """People, marriages and families as a reader of the files finds them
    (for a database without damage): what gramps must give back."""
    name, misc = (db / "NAME.DAT").read_bytes(), (db / "MISC.DAT").read_bytes()

    def place(ref, k):
        return value(misc[ref * 50 + 6 + 22 * k:ref * 50 + 28 + 22 * k]) if ref > 0 else ""

    people, parents, refs = {}, {}, set()
    for pid in range(1, word(name, 3) + 1):
        r = name[pid * 100:pid * 100 + 100]
        sex = {b"M": "male", b"F": "female"}.get(r[37:38], "unknown")
        places = word(r, 13)
        people[pid] = (value(r[50:70]), value(r[70:100]), sex,
                       gramps_date(word(r, 38), word(r, 40)), place(places, 0),
                       gramps_date(word(r, 44), word(r, 46)), place(places, 1))
        parents[pid] = frozenset(x for x in (word(r, 3), word(r, 5)) if x > 0)
        if word(r, 15) > 0:
            refs.add(word(r, 15))
    marriages, families = set(), {}
    for ref in refs:
        m = misc[ref * 50:ref * 50 + 50]
        couple = frozenset((word(m, 4), word(m, 22)))
        marriages.add((couple, gramps_date(word(m, 12), word(m, 14)), place(word(m, 20), 0)))
        families[couple] = set()
    for pid, couple in parents.items():
        if couple:
            families.setdefault(couple, set()).add(pid)
    return people, marriages, {(c, frozenset(k)) for c, k in families.items()}


def read_gedcom(data):
    """The records of a file, each line checked as the format demands:
    CR LF ended, at most 255 bytes, UTF-8, a level at most one deeper."""
    assert data.endswith(b"\r\n") and data.startswith(b"0 HEAD\r\n"), data[:40]
    records, current, level = {}, None, 0
    for raw in data[:-2].split(b"\r\n"):
        assert len(raw) + 2 <= 255, raw
        line = raw.decode("utf-8")
        assert line == line.rstrip(" "), line
        m = re.fullmatch(r"(\d+) (?:(@[A-Z]\d+@) )?([A-Z_]+)(?: (.*))?", line)
        assert m, line
        n = int(m.group(1))
        assert n <= level + 1, line
        level = n
        if n == 0:
            current = m.group(2) or m.group(3)
            records[current] = []
        else:
            records[current].append((n, m.group(3), m.group(4) or ""))
    assert list(records)[-1] == "TRLR"
    return records


def check_links(records):
    """No pointer names a record that is not there, and every FAMC has its
    CHIL, every FAMS its HUSB or WIFE, and back."""
    links, back = set(), set()
    for xref, lines in records.items():
        for n, tag, v in lines:
            if re.fullmatch(r"@[A-Z]\d+@", v):
                assert v in records, (xref, tag, v)
            if tag in ("FAMC", "FAMS"):
                links.add((xref, "child" if tag == "FAMC" else "spouse", v))
            if tag in ("CHIL", "HUSB", "WIFE"):
                back.add((v, "child" if tag == "CHIL" else "spouse", xref))
    assert links == back, links ^ back


def validate(path):
    r = subprocess.run(["perl", "-e", VALIDATOR, str(path)], capture_output=True, timeout=120)
    out = (r.stdout + r.stderr).decode()
    assert r.returncode == 0 and out == "valid\n", out


def gramps_tree(ged, root, tree):
    """Imports the file into a new family tree: its report must say no
    errors. Then the tree's CSV: people, marriages, families."""
    home = root / "home"
    home.mkdir(exist_ok=True)
    env = {"HOME": str(home), "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    imported = subprocess.run(["gramps", "-y", "-C", tree, "-i", str(ged)], env=env, cwd=root,
                              capture_output=True, timeout=240)
    report = (imported.stdout + imported.stderr).decode(errors="replace")
    assert imported.returncode == 0, report
    assert "GEDCOM import report: No errors detected" in report, report
    out = root / (tree + ".csv")
    exported = subprocess.run(["gramps", "-O", tree, "-e", str(out)], env=env, cwd=root,
                              capture_output=True, timeout=240)
    assert exported.returncode == 0, exported.stderr.decode()
    tables, table = {}, None
    for row in csv.reader(io.StringIO(out.read_text(encoding="utf-8"))):
        if not row:
            table = None
        elif table is None:
            table = tables.setdefault(row[0], [])
            header = row
        else:
            table.append(dict(zip(header, row)))
    places = {r["Place"]: r["Name"] for r in tables.get("Place", [])}
    pid = lambda ref: int(ref.strip("[]I"))  # noqa: E731
    people = {pid(r["Person"]): (" ".join(x for x in (r["Prefix"], r["Surname"]) if x), r["Given"],
                                 r["Gender"], r["Birth date"], places.get(r["Birth place"], ""),
                                 r["Death date"], places.get(r["Death place"], ""))
              for r in tables["Person"]}
    couples = {r["Marriage"]: frozenset(pid(x) for x in (r["Husband"], r["Wife"]) if x)
               for r in tables.get("Marriage", [])}
    marriages = {(couples[r["Marriage"]], r["Date"], places.get(r["Place"], ""))
                 for r in tables.get("Marriage", []) if r["Date"] or r["Place"]}
    children = {f: set() for f in couples}
    for r in tables.get("Family", []):
        children[r["Family"]].add(pid(r["Child"]))
    return people, marriages, {(couples[f], frozenset(k)) for f, k in children.items()}


def export(program, db, path, *more):
    r = run(program, "-d", db, "-f", "gedcom", "-o", path, *more)
    assert r.returncode == 0, r.stderr
    return r


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope-export", "vestrope-demo")
        program = box.program("vestrope-export")
        dbs = {"family": box.root / "family", "demo": box.root / "demo",
               "damaged": box.root / "damaged"}
        family(dbs["family"])
        damaged(dbs["damaged"])
        assert run(box.program("vestrope-demo"), dbs["demo"]).returncode == 0

        files = {}
        for label, db in dbs.items():
            files[label] = box.root / (label + ".ged")
            r = export(program, db, files[label])
            data = files[label].read_bytes()
            records = read_gedcom(data)
            check_links(records)
            validate(files[label])
            # A second export is the same file but for the day it was made.
            again = export(program, db, "-")
            strip = lambda d: re.sub(rb"^1 DATE [^\r]*\r\n", b"", d, 1, re.M)  # noqa: E731
            assert strip(again.stdout) == strip(data) and strip(data) != data
            if label == "damaged":
                assert r.stderr == b"vestrope-export: 8 links of a damaged database left out " \
                    b"(-v lists them)\n", r.stderr
                listed = export(program, db, "-", "-v").stderr.decode().splitlines()
                assert "vestrope-export: person 4: parent 1 ID 2 closes a cycle of parents; " \
                    "the link is left out" in listed, listed
                assert len(listed) == 9, listed
            else:
                assert r.stderr == b"", r.stderr

        # The family's own cases in the file's words.
        text = files["family"].read_bytes().decode("utf-8")
        for line in ["1 NAME Bob @@home /Smith/", "2 DATE (year 1947, month 13, day 5)",
                     "2 DATE (year 1999, month 4, day 31)", "2 DATE (year 0, month 3, day 12)",
                     "2 PLAC " + shown(LONG_PLACE), "2 PLAC Köln", "2 DATE MAY 1990",
                     "1 DIV Y", "1 SEX U", "2 PHON +44 1632 96078", "3 CONT TB1 2AA"]:
            assert "\r\n" + line + "\r\n" in text, line
        # The living made private or left out still make a valid file.
        for option in ("--private-living", "--exclude-living"):
            path = box.root / ("family%s.ged" % option)
            export(program, dbs["family"], path, option, "--max-age", "90")
            check_links(read_gedcom(path.read_bytes()))
            validate(path)
        refused = run(program, "-d", dbs["family"], "-f", "csv", "--private-living")
        assert refused.returncode != 0 and b"are for --format gedcom" in refused.stderr

        if shutil.which("gramps") is None:
            print("SKIP: gramps is not installed (scripts/install-packages.sh installs it)")
            return
        for label in ("family", "demo"):
            got = gramps_tree(files[label], box.root, label)
            want = database_tree(dbs[label])
            for what, g, w in zip(("people", "marriages", "families"), got, want):
                assert g == w, (label, what, g ^ w if isinstance(g, set) else
                                {k: (g.get(k), w.get(k)) for k in set(g) | set(w)
                                 if g.get(k) != w.get(k)})
        people, _, families = gramps_tree(files["damaged"], box.root, "damaged")
        assert sorted(people) == [1, 2, 3, 4, 5, 6, 7], people
        assert (frozenset((6, 7)), frozenset()) in families, families


if __name__ == "__main__":
    h.run_test(main)
