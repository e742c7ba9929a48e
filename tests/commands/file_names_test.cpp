/*
 * Scripts the keyboard of a fake machine, runs editFileNames over it and compares the stored
 * fileNames slots and the painted fields with what the keys should give. Keys have to be queued
 * before the call, because the editor reads them while it runs. Names are edited in 14-cell
 * fields, and the two derived fixtures start from slots shorter or longer than that, to test what
 * is cut, padded or left alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/settings_commands.h"
#include "support/screen_assert.h"
#include "support/settings_fixture.h"

namespace vestrope::commands {
namespace {

using platform::Key;
namespace scan = platform::scan;

const Key kCtrlEnd = Key::scan(scan::kCtrlEnd);
const Key kEnter = Key::character(13);
const Key kEsc = Key::character(27);

std::vector<std::string> slotTexts(const ui::Context& ctx) {
  std::vector<std::string> out;
  for (const state::FixedText& t : ctx.state.fileNames) out.push_back(t.str());
  return out;
}

// Column counts from 1, so 24 gives 23 blanks before the text. Zero must not be passed: the cast
// would turn -1 into a huge length.
std::string statusLine(int column, const std::string& text) {
  std::string line(static_cast<std::size_t>(column - 1), ' ');
  line += text;
  line.resize(78, ' ');
  return line;
}

class FileNames : public fixture::MainScreenTest {
 protected:
  using MainScreenTest::MainScreenTest;

  // Row 6 + i shows slot slots[i], so row 6 holds slot 2 and row 11 slot 11. Names longer than the
  // field are compared by their first 14 characters.
  void expectNamesShown(const std::vector<std::string>& names) {
    const int slots[] = {2, 3, 4, 7, 9, 11};
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(support::textInAttribute(ctx.screen, 6 + i, 19, names[slots[i]].substr(0, 14),
                                           ui::roleAttribute(ctx, ui::roleTextField)));
  }
};

TEST_F(FileNames, PromptsAndStoresLowerCaseAsCapitals) {
  // Typing overwrites, so Ctrl-End clears what is left of the old name. The second Enter passes
  // over slot 3, which puts place.dat in slot 4.
  machine.type("people.dat").press(kCtrlEnd).press(kEnter).press(kEnter).type("place.dat");
  machine.pressScan(scan::kF1);
  // Copied before the edit, so the comparison also proves that the other slots did not change.
  std::vector<std::string> expected = slotTexts(ctx);
  expected[2] = "PEOPLE.DAT    ";
  expected[4] = "PLACE.DAT     ";

  editFileNames(ctx);

  EXPECT_EQ(machine.waits.front().statusLine, statusLine(24, "Change FILE Names, then Press F1"));
  EXPECT_EQ(slotTexts(ctx), expected);
  expectNamesShown(expected);
  EXPECT_FALSE(ctx.screen.cursorVisible());
  EXPECT_EQ(toneCount(), 0);
}

TEST_F(FileNames, EscAfterSeveralEditsChangesNothingAndShowsTheStoredNames) {
  const std::vector<std::string> before = slotTexts(ctx);
  const support::ScreenImage painted(ctx.screen);
  // The keys edit slots 2 and 3, blank slot 4, step past 7 and 9 and type into 11 before Esc, so
  // several pending edits have to be dropped together.
  machine.type("first").press(kEnter).type("second").press(kEnter).press(kCtrlEnd);
  machine.press(kEnter).press(kEnter).press(kEnter).type("last").press(kEsc);

  editFileNames(ctx);

  EXPECT_EQ(slotTexts(ctx), before);
  expectNamesShown(before);
  // Only the prompt differs from the screen painted before.
  ui::setRole(ctx, ui::roleNormal);
  ui::clearStatusLine(ctx);
  EXPECT_TRUE(support::sameScreen(painted, ctx.screen));
}

TEST_F(FileNames, AnyFunctionKeyStoresTheNamesAsF1Does) {
  for (std::uint8_t ending : {scan::kF1, scan::kF3, scan::kF10}) {
    // Slot and field are reset on each pass; otherwise the OUT.TXT of the previous key would
    // satisfy the check.
    ctx.state.fileNames[11].store("MAILMRG.TXT");
    forms::showFileNames(ctx);
    // End jumps to the last field, slot 11. Without Ctrl-End the tail of MAILMRG.TXT would remain
    // and give OUT.TXT.TXT.
    machine.pressScan(scan::kEnd).type("out.txt").press(kCtrlEnd).pressScan(ending);
    editFileNames(ctx);
    // The cast prints the scan code as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(ctx.state.fileNames[11].str(), "OUT.TXT       ") << int(ending);
  }
}

TEST_F(FileNames, AFieldClearedToBlanksStoresBlanks) {
  // Tab moves on to slot 3 with the cursor in its first cell, so Ctrl-End blanks the whole field.
  machine.press(Key::character(9)).press(kCtrlEnd).pressScan(scan::kF1);
  editFileNames(ctx);
  EXPECT_EQ(ctx.state.fileNames[3].str(), std::string(14, ' '));
  EXPECT_EQ(ctx.state.fileNames[2].str(), "NAME.DAT      ");
}

// A state whose SELECT slot is shorter than its field and whose export
// slot is longer.
state::SuiteState oddSlotWidths() {
  // The text given to of() sets the slot's length: 7 for slot 9 and 18 for slot 11.
  state::SuiteState s = support::sampleSuiteState();
  s.fileNames[9] = state::FixedText::of("SEL.WRK");
  s.fileNames[11] = state::FixedText::of("MAILMRG.TXT       ");
  return s;
}

class OddSlotWidths : public FileNames {
 protected:
  OddSlotWidths() : FileNames(oddSlotWidths()) {}
};

TEST_F(OddSlotWidths, SlotsKeepTheirLengthAndTheFieldsShowWhatIsStored) {
  // SFW on row 10, MMW on row 11.
  for (int i = 0; i < 4; ++i) machine.press(kEnter);
  // Fourteen letters fill the field and the cursor goes on to the next one by itself, so
  // export.txt needs no Enter before it.
  machine.type("abcdefghijklmn").type("export.txt").press(kCtrlEnd).pressScan(scan::kF1);

  editFileNames(ctx);

  EXPECT_EQ(ctx.state.fileNames[9].str(), "ABCDEFG");
  EXPECT_EQ(ctx.state.fileNames[11].str(), "EXPORT.TXT        ");
  const std::uint8_t field = ui::roleAttribute(ctx, ui::roleTextField);
  // The field is repainted from the slot: H to N were typed but did not fit in its 7 characters.
  EXPECT_TRUE(support::textInAttribute(ctx.screen, 10, 19, "ABCDEFG       ", field));
  EXPECT_TRUE(support::textInAttribute(ctx.screen, 11, 19, "EXPORT.TXT    ", field));
  // Nothing is written past the field.
  EXPECT_TRUE(support::textInAttribute(ctx.screen, 11, 33, "       ", ctx.plainAttribute));
}

// Linux paths are longer than the fields: a field the user leaves as it
// was painted leaves its slot alone, however long; a field that is
// edited is stored at its slot's length.
state::SuiteState longSlots() {
  state::SuiteState s = support::sampleSuiteState();
  s.fileNames[2] = state::FixedText::of("/home/ann/genealogy/NAME.DAT");
  s.fileNames[3] = state::FixedText::of("/home/ann/genealogy/ADDRESS.DAT");
  return s;
}

class LongSlots : public FileNames {
 protected:
  LongSlots() : FileNames(longSlots()) {}
};

TEST_F(LongSlots, AnUntouchedFieldKeepsItsSlotAndAnEditedOneIsStored) {
  EXPECT_EQ(row(6, 19, 14), "/home/ann/gene");
  // ADDRESS: the last cell of the cut path becomes "x"; MISC: a new name.
  machine.press(kEnter);
  // Thirteen steps right lead from cell 1 to cell 14. The x typed there fills the field, so
  // other.dat lands in the next one.
  for (int i = 0; i < 13; ++i) machine.pressScan(scan::kRight);
  machine.type("x").type("other.dat");
  machine.pressScan(scan::kF1);
  std::vector<std::string> expected = slotTexts(ctx);
  // The slot keeps its 31 characters: the 14 shown in the field, then 17 blanks where the rest of
  // the path was.
  expected[3] = "/home/ann/genX                 ";
  expected[4] = "OTHER.DAT     ";

  editFileNames(ctx);

  EXPECT_EQ(slotTexts(ctx), expected);
  EXPECT_EQ(row(6, 19, 14), "/home/ann/gene");
  EXPECT_EQ(row(7, 19, 14), "/home/ann/genX");
}

}  // namespace
}  // namespace vestrope::commands
