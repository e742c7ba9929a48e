"""vestrope-export -f vcard, read back by Debian's vCard parser (python3-vobject)
and imported by an address-book program (gramps), each as a user runs it."""
import csv
import datetime
import io
import json
import os
import re
import shutil
import subprocess
import sys
import uuid

sys.dont_write_bytecode = True
import harness as h  # noqa: E402
from test_cli import DB_ID, run, write_database  # noqa: E402

# The namespace of the cards' UIDs, as the manual page gives it.
UID_NAMESPACE = uuid.UUID("3a294dfb-0751-4608-baf9-8a5b7136881c")

# Debian's own interpreter, where Debian's python3-vobject is installed,
# whatever python runs this test.
DEBIAN_PYTHON = "/usr/bin/python3"

# Reads every card of a file with vobject and prints its fields as JSON.
READER = r'''
import json, sys, vobject
out = []
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    for card in vobject.readComponents(f.read()):
        def one(name):
            items = card.contents.get(name, [])
            assert len(items) <= 1, (name, items)
            return items[0] if items else None
        def value(name):
            item = one(name)
            return None if item is None else item.value
        n, adr, tel, rel = one("n"), one("adr"), one("tel"), one("related")
        gender = value("gender") or value("x-gender")
        out.append({
            "version": value("version"), "uid": value("uid"), "fn": value("fn"),
            "n": None if n is None else [n.value.family, n.value.given, n.value.additional,
                                         n.value.prefix, n.value.suffix],
            "bday": value("bday"), "anniversary": value("anniversary"),
            "street": None if adr is None else adr.value.street,
            "adr_params": None if adr is None else adr.params,
            "label": value("label"),
            "tel": value("tel"), "tel_params": None if tel is None else tel.params,
            "related": value("related"), "related_params": None if rel is None else rel.params,
            "rev": value("rev"), "gender": gender,
        })
print(json.dumps(out))
'''

TODAY = datetime.date.today()


def card_family(directory):
    """The unit test's family of cards, as database files."""
    old = TODAY.year - 120
    persons = {
        1: dict(sex=b"M", surname=b"Smith", given=b"John", birth=(1950, 312), marriage=1),
        2: dict(sex=b"F", surname=b"Jones", given=b"Mary", birth=(1952, 0), marriage=1),
        3: dict(sex=b"M", surname=b"Brown", given=b"Tom", birth=(1948, 1105), marriage=2),
        4: dict(sex=b"F", surname=b"Green", given=b"Ann", birth=(0, 229), marriage=2, address=2),
        5: dict(sex=b"F", surname=b"Cole", given=b"Edith", birth=(1940, 101), marriage=3,
                address=3),
        6: dict(sex=b"M", surname=b"Cole", given=b"George", birth=(1938, 101), death=(2001, 0),
                marriage=3),
        7: dict(sex=b"M", surname=b"Timer", given=b"Old", birth=(old, 101)),
        8: dict(sex=b"F", surname=b"M\x81ller, Jr.", given=b"Ren\x82e; Zo\x89", address=4),
        9: dict(sex=b"F", surname=b"\x81" * 20, given=b"\x82" * 30),
        10: dict(sex=b" ", surname=b"", given=b""),
    }
    marriages = {1: dict(a=1, b=2, date=(1975, 601), address=1),
                 2: dict(a=3, b=4, date=(1970, 0), status=b"Divorced"),
                 3: dict(a=6, b=5, date=(1960, 0))}
    addresses = {
        1: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"+44 1632 96078",
                parts=[b"12 High Street", b"Thornby", b"", b"TB1 2AA", b"", b""]),
        2: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"Tel 555-1234",
                parts=[b"Flat 3, Mill Court", b"Seabridge", b"", b"", b"", b""]),
        3: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"000-000-0000",
                parts=[b"Rose Cottage", b"", b"", b"", b"", b""]),
        4: dict(date=(1990, 101), phone=(0, 0, 0), phonetext=b"555-1234 x12",
                parts=[b"2 Mill Lane", b"Seabridge", b"", b"", b"", b""]),
    }
    write_database(directory, persons, marriages, {}, addresses, 2)


def database_id(db):
    return (db / "NAME.DAT").read_bytes()[5:11]


def sex_of(db, pid):
    return chr((db / "NAME.DAT").read_bytes()[pid * 100 + 37])


def divorced(db, pid):
    """Whether the person's most recent marriage is a divorce, read from the
    files as their layout tells."""
    name = (db / "NAME.DAT").read_bytes()
    ref = int.from_bytes(name[pid * 100 + 15:pid * 100 + 17], "little", signed=True)
    if ref <= 0:
        return False
    misc = (db / "MISC.DAT").read_bytes()
    status = misc[ref * 50 + 38:ref * 50 + 50]
    return status.rstrip(b" ") == b"Divorced"


def uid(db, pid):
    return "urn:uuid:%s" % uuid.uuid5(UID_NAMESPACE, "%s/%d" % (database_id(db).hex(), pid))


def days_in(month, year):
    if month == 2:
        return 29 if year == 0 or (year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)) else 28
    return 30 if month in (4, 6, 9, 11) else 31


def date_value(digits, version):
    """A date of eight digits (zeros for a part not recorded) as the version writes it."""
    if not digits:
        return None
    year, month, day = int(digits[:4]), int(digits[4:6]), int(digits[6:])
    if month > 12 or (month == 0 and day > 31) or (month > 0 and day > days_in(month, year)):
        month = day = 0
    if version == "3.0":
        return "%04d-%02d-%02d" % (year, month, day) if year and month and day else None
    if year:
        return "%04d%02d%02d" % (year, month, day) if month and day else (
            "%04d-%02d" % (year, month) if month else "%04d" % year)
    if month:
        return "--%02d%02d" % (month, day) if day else "--%02d" % month
    return "---%02d" % day if day else None


def deceased(row):
    if row["death_date"]:
        return True
    birth = row["birth_date"]
    if not birth or int(birth[:4]) == 0:
        return False
    year, month_day = int(birth[:4]), int(birth[4:])
    limit = TODAY.year - 110
    if year != limit or month_day == 0:
        return year < limit
    return month_day < TODAY.month * 100 + TODAY.day


def tel_value(phone):
    """The 4.0 TEL: a tel: URI of a clean number (its extension ;ext=), else
    the telephone whole as text; None when it is only zeros and marks."""
    if all(c in "0 -.()/" for c in phone):
        return None, None
    m = re.fullmatch(r"(\+?[0-9*#][0-9*# \-.()/]*?)\s*(?:(?:extension|ext\.|ext|x)[ :]*([0-9]+))?\s*",
                     phone, re.IGNORECASE)
    if not m or not any(c.isdigit() for c in m.group(1)):
        return phone, "text"
    groups = re.split(r"[ \-.()/]+", m.group(1).strip(" -.()/"))
    number = "-".join(g for g in groups if g).replace("+-", "+")
    return "tel:" + number + (";ext=" + m.group(2) if m.group(2) else ""), "uri"


def expected_cards(export, db, version):
    """The cards the run should hold, from the same run's JSON export (couples
    apart, as each card is a person's own line) and the living rule."""
    out = run(export, "-d", db, "-f", "jsonl", "--dates", "digits", "-c",
              "parents,dates,marriage,address,husband-surname")
    assert out.returncode == 0, out.stderr
    rows = [json.loads(line) for line in out.stdout.decode("utf-8").splitlines()]
    living = [r for r in rows if (r["given_names"].strip() or r["surname"].strip())
              and not deceased(r)]
    carded = {r["id"] for r in living}
    cards = []
    for r in living:
        title, given, surname = (r[k].strip() for k in ("title", "given_names", "surname"))
        lines = [r["address%d" % i].strip() for i in range(1, 7) if r.get("address%d" % i, "").strip()]
        married = r["spouse_id"] > 0 and not divorced(db, r["id"])
        tel, tel_type = tel_value(r["phone"].strip())
        card = {
            "version": version, "uid": uid(db, r["id"]),
            "fn": " ".join(p for p in (given, surname) if p),
            "gender": sex_of(db, r["id"]) if sex_of(db, r["id"]) in "MF" else None,
            "tel_type": tel_type,
            "n": [surname, given, "", title, ""],
            "bday": date_value(r["birth_date"], version),
            "anniversary": date_value(r["marriage_date"], version) if married and version == "4.0"
            else None,
            "street": None if not lines else (lines[0] if len(lines) == 1 else lines),
            "label": None if not lines or version == "4.0" else "\n".join(lines),
            "label_param": "\n".join(lines) if lines and version == "4.0" else None,
            "tel": None if tel is None else (tel if version == "4.0" else r["phone"].strip()),
            "related": uid(db, r["spouse_id"]) if married and r["spouse_id"] in carded
            and version == "4.0" else None,
        }
        cards.append(card)
    return cards


def rfc6868(value):
    """A parameter value with its caret escapes undone."""
    out, i = "", 0
    while i < len(value):
        if value[i] == "^" and i + 1 < len(value) and value[i + 1] in "n'^":
            out += {"n": "\n", "'": '"', "^": "^"}[value[i + 1]]
            i += 2
        else:
            out += value[i]
            i += 1
    return out


def read_cards(path):
    r = subprocess.run([DEBIAN_PYTHON, "-c", READER, str(path)], capture_output=True, timeout=60)
    assert r.returncode == 0, "vobject could not read %s:\n%s" % (path, r.stderr.decode())
    return json.loads(r.stdout)


def check_file_form(data):
    assert data.endswith(b"END:VCARD\r\n")
    assert b"\n" not in data.replace(b"\r\n", b""), "every line ends in CR LF"
    for line in data.split(b"\r\n")[:-1]:
        assert len(line) <= 75, line
        line.decode("utf-8")  # no sequence cut by a fold


def check_read_back(export, db, root, label):
    for version in ("4.0", "3.0"):
        path = root / ("%s-%s.vcf" % (label, version))
        r = run(export, "-d", db, "-f", "vcard", "--vcard-version", version, "-o", path, "-v")
        assert r.returncode == 0, r.stderr
        data = path.read_bytes()
        check_file_form(data)
        got = read_cards(path)
        want = expected_cards(export, db, version)
        assert [c["uid"] for c in got] == [c["uid"] for c in want], (label, version)
        for g, w in zip(got, want):
            who = (label, version, w["fn"])
            for key in ("version", "fn", "n", "gender", "bday", "anniversary", "street", "label",
                        "tel", "related"):
                assert g[key] == w[key], (who, key, g[key], w[key])
            if w["street"] is not None:
                assert g["adr_params"]["TYPE"] == ["home"], who
                if version == "4.0":
                    assert rfc6868(g["adr_params"]["LABEL"][0]) == w["label_param"], who
            if w["tel"] is not None and version == "4.0":
                assert g["tel_params"]["VALUE"] == [w["tel_type"]], who
                assert w["tel_type"] == "text" or re.search(r"[0-9]", w["tel"]), who
            if w["related"] is not None:
                assert g["related_params"]["TYPE"] == ["spouse"], who
            assert g["rev"], who
        uids = {c["uid"] for c in got}
        assert len(uids) == len(got), "every card has a UID of its own"
        assert all(c["related"] in uids for c in got if c["related"]), "RELATED names a card"
        # A second export: the same persons, the same UIDs.
        again = run(export, "-d", db, "-f", "vcard", "--vcard-version", version)
        assert again.returncode == 0, again.stderr
        assert [l for l in again.stdout.split(b"\r\n") if l.startswith(b"UID:")] == \
            [l for l in data.split(b"\r\n") if l.startswith(b"UID:")]
        counts = r.stderr.decode()
        assert "%d cards" % len(got) in counts, counts
    return root / ("%s-3.0.vcf" % label)


KHARD_CONFIG = """[addressbooks]
[[family]]
path = %s
[general]
debug = no
default_action = list
editor = /bin/true
merge_editor = /bin/true
[contact table]
display = first_name
group_by_addressbook = no
reverse = no
show_nicknames = no
show_uids = yes
sort = last_name
localize_dates = yes
preferred_phone_number_type = pref, cell, home
preferred_email_address_type = pref, work, home
[vcard]
private_objects = ,
preferred_version = 3.0
search_in_source_files = no
skip_unparsable = no
"""


def check_khard(vcf, root):
    """khard, a card a file as a CardDAV folder holds them, refusing any card
    it cannot parse: every card listed under its UID and FN, every telephone
    whole."""
    if shutil.which("khard") is None:
        print("SKIP: khard is not installed (scripts/install-packages.sh installs it)")
        return
    book = root / ("khard-" + vcf.stem)
    book.mkdir()
    cards = read_cards(vcf)
    for i, card in enumerate(vcf.read_bytes().split(b"BEGIN:VCARD\r\n")[1:]):
        (book / ("%04d.vcf" % i)).write_bytes(b"BEGIN:VCARD\r\n" + card)
    config = root / ("khard-" + vcf.stem + ".conf")
    config.write_text(KHARD_CONFIG % book)
    env = {"HOME": str(root), "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}

    def khard(*args):
        r = subprocess.run(["khard", "-c", str(config), *args, "--parsable"], env=env,
                           capture_output=True, timeout=120)
        assert r.returncode == 0, (vcf, args, r.stderr.decode())
        return [line.split("\t") for line in r.stdout.decode("utf-8").splitlines()]

    listed = khard("list")
    assert sorted((row[0], row[1]) for row in listed) == sorted((c["uid"], c["fn"]) for c in cards)
    phones = sorted(row[0] for row in khard("phone"))
    want = sorted(c["tel"][4:] if c["tel"].startswith("tel:") else c["tel"]
                  for c in cards if c["tel"])
    assert phones == want, (vcf, phones, want)


def gramps_people(vcf, root, tree):
    """The persons gramps lists after importing the file into a new family
    tree: (surname, given names, title, birth date)."""
    home = root / "home"
    home.mkdir(exist_ok=True)
    env = {"HOME": str(home), "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    imported = subprocess.run(["gramps", "-y", "-C", tree, "-i", str(vcf)], env=env, cwd=root,
                              capture_output=True, timeout=240)
    assert imported.returncode == 0, imported.stderr.decode()
    people = root / (tree + "-people.csv")
    exported = subprocess.run(["gramps", "-O", tree, "-e", str(people)], env=env, cwd=root,
                              capture_output=True, timeout=240)
    assert exported.returncode == 0, exported.stderr.decode()
    found, table = [], None
    for row in csv.reader(io.StringIO(people.read_text(encoding="utf-8"))):
        if row and row[0] == "Person":
            table = row
            continue
        if table is None:
            continue
        if not row:
            break
        r = dict(zip(table, row))
        # Gramps takes what stands before a capital after a blank as the
        # surname's prefix ("van Gogh"; "Müller, Jr." is "Müller," and "Jr.").
        surname = " ".join(p for p in (r["Prefix"], r["Surname"]) if p)
        found.append((surname, r["Given"], r["Title"], r["Gender"], r["Birth date"]))
    return found


def check_gramps(export, db, vcf, root, tree):
    if shutil.which("gramps") is None:
        print("SKIP: gramps is not installed (scripts/install-packages.sh installs it)")
        return
    genders = {"M": "male", "F": "female", None: "unknown"}
    want = [(c["n"][0], c["n"][1], c["n"][3], genders[c["gender"]], c["bday"] or "")
            for c in expected_cards(export, db, "3.0")]
    got = gramps_people(vcf, root, tree)
    assert sorted(got) == sorted(want), (got, want)


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope-export", "vestrope-demo")
        export = box.program("vestrope-export")
        demo = box.root / "demo"
        assert run(box.program("vestrope-demo"), demo).returncode == 0
        family = box.root / "family"
        card_family(family)
        assert database_id(family) == DB_ID

        demo_vcf = check_read_back(export, demo, box.root, "demo")
        family_vcf = check_read_back(export, family, box.root, "family")

        # The family's own cases, beyond what the JSON export tells.
        cards = {c["uid"]: c for c in read_cards(box.root / "family-4.0.vcf")}
        assert set(cards) == {uid(family, p) for p in (1, 2, 3, 4, 5, 8, 9)}
        assert cards[uid(family, 1)]["anniversary"] == "19750601"
        assert cards[uid(family, 3)]["anniversary"] is None  # divorced
        assert cards[uid(family, 4)]["bday"] == "--0229"
        assert cards[uid(family, 5)]["related"] is None  # her husband has died
        assert cards[uid(family, 8)]["fn"] == "Renée; Zoë Müller, Jr."
        assert cards[uid(family, 8)]["n"][3] == "Miss"
        assert cards[uid(family, 8)]["tel"] == "tel:555-1234;ext=12"
        assert cards[uid(family, 4)]["tel"] == "Tel 555-1234"
        assert cards[uid(family, 4)]["gender"] == "F" and cards[uid(family, 1)]["gender"] == "M"
        assert b"\r\n " in (box.root / "family-4.0.vcf").read_bytes(), "the long name folds"
        keep = run(export, "-d", family, "-f", "vcard", "--include-deceased", "--max-age", "0")
        assert keep.stdout.count(b"BEGIN:VCARD") == 9, keep.stdout

        for vcf in ("demo-4.0.vcf", "demo-3.0.vcf", "family-4.0.vcf", "family-3.0.vcf"):
            check_khard(box.root / vcf, box.root)
        check_gramps(export, demo, demo_vcf, box.root, "demo")
        check_gramps(export, family, family_vcf, box.root, "family")


if __name__ == "__main__":
    h.run_test(main)
