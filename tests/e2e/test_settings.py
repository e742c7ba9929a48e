"""F1 and F2 in a real terminal: names typed in small letters are used by
the export and handed to ORBELIN in capitals; a set-up is loaded from the
printer set-up table file and handed on."""

import struct
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

DATABASE_ID = bytes([0x10, 0x20, 0x30, 0x40, 0x50, 0x60])


def record(data, length):
    return bytes(data).ljust(length, b"\0")[:length]


def write_database(directory, name_file):
    """A two-person database: NAME (under `name_file`), ADDRESS and MISC."""
    header = b"N" + struct.pack("<hh", 0, 2) + DATABASE_ID
    people = []
    for surname, given, sex in ((b"HALLORAN", b"Agnes", b"F"), (b"BRISCOE", b"Tomas", b"M")):
        person = bytearray(b" " * 100)
        person[0:50] = bytes(50)
        person[37:38] = sex
        person[50:70] = surname.ljust(20)
        person[70:100] = given.ljust(30)
        people.append(bytes(person))
    (directory / name_file).write_bytes(record(header, 100) + b"".join(people))
    address = b"A" + struct.pack("<hh", 0, 0) + DATABASE_ID
    (directory / "ADDRESS.DAT").write_bytes(record(address, 108))
    misc = b"M" + struct.pack("<hh", 0, 0) + DATABASE_ID
    (directory / "MISC.DAT").write_bytes(record(misc, 50))


def setup_record(printer_byte, width, length, strings, fifth):
    """One 80-byte record of the set-up table; strings end with byte 255."""
    data = bytearray(b"#" * 80)
    data[0:5] = b"PRINT"
    data[6:9] = bytes([printer_byte, width, length])
    for (offset, size), text in zip(((11, 10), (22, 6), (29, 6), (36, 6)), strings):
        data[offset : offset + size] = (text + b"\xff").ljust(size, b"j")[:size]
    data[43:49] = fifth
    return bytes(data)


def write_setup_table(path):
    heading = b"PRINTER SET-UP TABLE".ljust(160)
    setup1 = setup_record(0, 80, 66, (b"\x1b@", b"", b"\r\n", b"\x0c"), b"      ")
    setup2 = setup_record(7, 132, 88, (b"\x1bE", b"\x1b(s", b"\r\n", b"\x0c\r"), b"ABCDEF")
    not_initialised = b" " * 80
    path.write_bytes(heading + setup1 + setup2 + not_initialised)


def start(box, term, state):
    path = box.write_state(state)
    term.start([box.program("vestrope"), str(path)], cwd=box.suite)
    term.wait_for("F9  RETURN to MAIN MENU", row=21)
    return path


def file_names_reach_the_export_and_orbelin(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        write_database(box.suite, "PEOPLE.DAT")
        with h.Terminal() as term:
            start(box, term, h.default_state())
            term.press("F1")
            screen = term.wait_for("Change FILE Names, then Press F1", row=25, column=24)
            # The cursor waits on the first cell of the NAME field.
            assert screen.cursor == (6, 19), screen.dump()
            term.type("people.dat")
            term.press("C-End")
            # End: the MAILMERGE field, the last of the region.
            term.press("End")
            term.type("family.txt")
            term.press("C-End")
            screen = term.wait_for("FAMILY.TXT    ", row=11, column=19)
            assert screen.text(6, 19, 14) == "PEOPLE.DAT    ", screen.dump()
            term.press("F1")
            screen = term.wait_until(h.status_blank, "the prompt to go")
            assert screen.cursor is None, screen.dump()
            assert screen.text(6, 19, 14) == "PEOPLE.DAT    ", screen.dump()
            assert screen.style(6, 19) == screen.style(6, 32), screen.dump()
            assert screen.style(6, 19) != screen.style(6, 18), screen.dump()

            # The export opens the NAME file and writes the export file by
            # the names just typed.
            h.export_all_in_id_order(term)
            exported = (box.suite / "FAMILY.TXT").read_bytes()
            assert b"HALLORAN" in exported and b"BRISCOE" in exported, exported
            assert not (box.suite / "MAILMRG.TXT").exists()

            term.press("F9")
            orbelin.wait()
            assert term.wait_exit() == 0
        names = orbelin.state()["fileNames"]
        assert names[2] == "PEOPLE.DAT    ", names
        assert names[11] == "FAMILY.TXT    ", names
        assert names[3] == "ADDRESS.DAT   " and names[9] == "SELECT.WRK    ", names


def setup_is_loaded_from_the_table(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        orbelin = box.add_recorder("ORBELIN")
        write_setup_table(box.suite / "PRINTER.TBL")
        with h.Terminal() as term:
            start(box, term, h.default_state())
            term.press("F2")
            screen = term.wait_for("Change PRINTER Parameters, then Press F1", row=25, column=20)
            assert screen.cursor == (6, 54), screen.dump()
            term.press("Tab")
            term.type("2")
            # Typing the one-cell set-up field moves on to the width.
            term.wait_until(lambda s: s.cursor == (7, 53), "the cursor on the width field")
            term.press("F1")
            screen = term.wait_for("132", row=7, column=53)
            assert screen.text(6, 70, 1) == "2", screen.dump()
            assert screen.text(7, 66, 3) == " 88", screen.dump()
            term.wait_until(h.status_blank, "the prompt to go")

            # Set-up 3 is not initialised: the message, a key, and set-up 2
            # stays in force.
            term.press("F2")
            term.wait_for("Change PRINTER Parameters", row=25)
            term.press("Tab")
            term.type("3")
            term.press("F1")
            term.wait_for("Table for SETUP 3  has not been initialized...", row=25, column=18)
            term.type("x")
            screen = term.wait_until(h.status_blank, "the message to go")
            assert screen.text(6, 70, 1) == "2", screen.dump()

            term.press("F9")
            orbelin.wait()
            assert term.wait_exit() == 0
        params = orbelin.state()["printerParams"]
        assert h.state_bytes(params[0]) == bytes([2, 7, 132, 88]), params
        assert [h.state_bytes(p) for p in params[1:6]] == [
            b"\x1bE",
            b"\x1b(s",
            b"\r\n",
            b"\x0c\r",
            b"ABCDEF",
        ], params


def main(build_bin):
    file_names_reach_the_export_and_orbelin(build_bin)
    setup_is_loaded_from_the_table(build_bin)


if __name__ == "__main__":
    h.run_test(main)
