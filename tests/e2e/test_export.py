"""F4 in a real terminal on the demo database: the export in ID order with
the start options and in index order with every option, each file right to
the byte; the counters beside the options while the finish message waits
and blank after it; the frames back in their usual colours."""

import subprocess
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

MAIN_SCREEN = "F9  RETURN to MAIN MENU"


def empties(n):
    return ',""' * n


# Options 5, 6 and 7 (the start values); the ADDRESS file is in layout 2.
ID_ORDER_START_OPTIONS = [
    b'1,"Mr. & Mrs.","Ashdown","Harold James","Edith May","555-201-3344","Elm Cottage",'
    b'"Church Lane","Thornby","Kestershire","40112",""',
    b'3,"Mr. & Mrs.","Ashdown","Walter","Joan","555-412-6610","The Old Forge","Brook Road",'
    b'"Seabridge","Marlow Reach","40533",""',
    b'4,"Mrs.","Ashdown","Mary Louise","","555-412-9083","22 Harbour Row","","Seabridge",'
    b'"Marlow Reach","40530",""',
    b'5,"Ms.","Pryor","Joan","","555-412-6610","The Old Forge","Brook Road","Seabridge",'
    b'"Marlow Reach","40533",""',
    b'7,"Mr. & Mrs.","Kell","Thomas","Ruth Ellen","555-274-5108","Kell Farm","Moor End",'
    b'"Hollin Cross","Kestershire","40290",""',
    b'8,"Mr.","Ashdown","Peter Harold","","555-630-1947","41 Canal Street","Flat 2",'
    b'"Port Alder","Alder Vale","40911","Norland"',
    b'9,"Miss","Ashdown","Alice"' + empties(8).encode(),
    b'10,"","Kell","Sam","","","17 Birch Avenue","","Hollin Cross","Kestershire","40291",""',
    b'12,"Mr. & Mrs.","Okafor","Daniel","Margaret Ann","555-631-4002","2 Orchard Close",'
    b'"Upper Town","Port Alder","Alder Vale","40915","Norland"',
]

# Every option; the INDEX file's order (surname, then given names) and its
# husband-surname bit.
INDEX_ORDER_EVERY_OPTION = [
    b'9,3,5,0,"Miss","Ashdown","Alice",19641127,"Seabridge"' + empties(16).encode(),
    b'1,0,0,2,"Mr. & Mrs.","Ashdown","Harold James",19020314,"Thornby, Kestershire",19791102,'
    b'"Wexcombe, Kestershire","Edith May",19040801,"Lower Danby",19850117,'
    b'"Wexcombe, Kestershire",19250620,"St Anne\'s, Thornby","555-201-3344","Elm Cottage",'
    b'"Church Lane","Thornby","Kestershire","40112",""',
    b'8,3,4,0,"Mr.","Ashdown","Peter Harold",19520318,"Wexcombe, Kestershire"'
    + empties(9).encode()
    + b',"555-630-1947","41 Canal Street","Flat 2","Port Alder","Alder Vale","40911","Norland"',
    b'3,1,2,5,"Mr. & Mrs.","Ashdown","Walter",19270211,"Thornby, Kestershire","","","Joan",'
    b'19340422,"Port Alder","","",19620908,"Seabridge Chapel","555-412-6610","The Old Forge",'
    b'"Brook Road","Seabridge","Marlow Reach","40533",""',
    b'4,0,0,3,"Mrs.","Ashdown","Mary Louise",19291203,"Seabridge"'
    + empties(7).encode()
    + b',19500513,"Wexcombe Register Off.","555-412-9083","22 Harbour Row","","Seabridge",'
    b'"Marlow Reach","40530",""',
    b'10,7,6,0,"","Kell","Sam",19580612,"Hollin Cross"'
    + empties(10).encode()
    + b',"17 Birch Avenue","","Hollin Cross","Kestershire","40291",""',
    b'7,0,0,6,"Mr. & Mrs.","Kell","Thomas",19280105,"Hollin Cross",20010309,"Seabridge",'
    b'"Ruth Ellen",19310730,"Thornby, Kestershire","","",19551001,"Hollin Cross",'
    b'"555-274-5108","Kell Farm","Moor End","Hollin Cross","Kestershire","40290",""',
    b'12,0,0,11,"Mr. & Mrs.","Okafor","Daniel",19540930,"Port Alder","","","Margaret Ann",'
    b'19560202,"Hollin Cross","","",19800000,"Port Alder","555-631-4002","2 Orchard Close",'
    b'"Upper Town","Port Alder","Alder Vale","40915","Norland"',
    b'5,0,0,3,"Ms.","Pryor","Joan",19340422,"Port Alder"'
    + empties(7).encode()
    + b',19620908,"Seabridge Chapel","555-412-6610","The Old Forge","Brook Road","Seabridge",'
    b'"Marlow Reach","40533",""',
]


def counters(screen):
    return [screen.text(row, 43, 5) for row in range(14, 24)]


def frame_styles(screen):
    return [screen.style(r, c) for r, c in ((1, 1), (1, 40), (24, 1), (12, 41), (12, 79), (24, 79))]


def export(term, keys, expected_counters):
    """F4 with the keys for the two prompts; returns the finish screen."""
    term.press("F4")
    term.wait_for("Export:  1) ALL Records   2) SELECTed Records", row=25, column=18)
    term.press(keys[0])
    screen = term.wait_for("Select:  1)INDEXed Sequence  2)ID # Sequence", row=25, column=19)
    assert screen.text(11, 39, 36) == "12 of 12 Records selected for export", screen.dump()
    term.press(keys[1])
    screen = term.wait_for("Export Finished at ", row=25, column=29)
    assert counters(screen) == expected_counters, screen.dump()
    return screen


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        box.add_recorder("ORBELIN")
        subprocess.run([str(build_bin / "vestrope-demo"), str(box.suite)], check=True,
                       stdout=subprocess.DEVNULL)
        path = box.write_state(h.default_state())
        blank = " " * 5
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            before = term.wait_for(MAIN_SCREEN)
            normal_frames = frame_styles(before)

            finish = export(term, "12", ["    9", blank, blank, blank, blank, "    8"] + [blank] * 4)
            # While the run has the focus the frames swap their colours.
            assert frame_styles(finish) != normal_frames, finish.dump()
            term.press("Enter")
            after = term.wait_until(lambda s: "Export Finished" not in s.row(25), "the menu")
            assert counters(after) == [blank] * 10, after.dump()
            assert after.text(11, 39, 40) == " " * 40, after.dump()
            assert frame_styles(after) == normal_frames, after.dump()
            assert after.rows[:24] == before.rows[:24], after.dump()
            data = (box.suite / "MAILMRG.TXT").read_bytes()
            assert data == b"".join(line + b"\r\n" for line in ID_ORDER_START_OPTIONS), data

            term.press("F3")
            term.wait_for("Press 1-6 to Toggle EXPORT Option", row=25)
            term.type("1234")
            term.press("Enter")
            term.wait_gone("Press 1-6 to Toggle EXPORT Option")
            export(term, "11", ["    9", blank, blank, "   22", "    6", "    8"] + [blank] * 4)
            term.press("Enter")
            after = term.wait_until(lambda s: "Export Finished" not in s.row(25), "the menu")
            assert counters(after) == [blank] * 10, after.dump()
            assert frame_styles(after) == normal_frames, after.dump()
            data = (box.suite / "MAILMRG.TXT").read_bytes()
            assert data == b"".join(line + b"\r\n" for line in INDEX_ORDER_EVERY_OPTION), data


if __name__ == "__main__":
    h.run_test(main)
