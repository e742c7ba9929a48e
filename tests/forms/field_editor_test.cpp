/*
 * Runs editRegion over the painted main screen with scripted keys and checks what a user would
 * see. Each test queues its keys on the machine first and then calls editRegion, which consumes
 * them until one ends the edit and returns that key's code. The checks then read the cells from
 * the screen, and the cursor positions and tones recorded along the way. Most key behaviour sits
 * in one table run by a single parameterized test; the tests after it cover the ways an edit ends,
 * the colours and a region that cuts a field short.
 */
#include "forms/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/settings_fixture.h"

namespace vestrope::forms {
namespace {

using platform::Key;
namespace scan = platform::scan;

// Both bounds are inclusive, top and bottom row, then left and right column: 19 to 32 is the 14
// cells of a file name.
constexpr EditRegion kFileNames{6, 11, 19, 32};
constexpr EditRegion kPrinter{6, 8, 53, 73};

// A script of keys: typed text, one key per byte, or single keys.
struct Step {
  // Implicit, so that a case can mix bare strings and keys in one braced list; an empty string
  // adds no keys.
  Step(const char* text) {  // NOLINT: typed text reads best bare in the tables
    // The cast keeps a byte above 127 positive where char is signed.
    for (const char* c = text; *c; ++c)
      keys.push_back(Key::character(static_cast<std::uint8_t>(*c)));
  }
  Step(Key key) : keys{key} {}  // NOLINT
  std::vector<Key> keys;
};

const Key kRight = Key::scan(scan::kRight);
const Key kLeft = Key::scan(scan::kLeft);
const Key kHome = Key::scan(scan::kHome);
const Key kEnd = Key::scan(scan::kEnd);
const Key kDel = Key::scan(scan::kDelete);
const Key kShiftTab = Key::scan(scan::kShiftTab);
const Key kCtrlEnd = Key::scan(scan::kCtrlEnd);
// Backspace, Tab and Enter come as character codes, not scan codes, so typed text can carry them
// too, as "q\r" does further down.
const Key kBackspace = Key::character(8);
const Key kTab = Key::character(9);
const Key kEnter = Key::character(13);
// Codes 28 and 29 move right and left like the arrow keys, although other control codes such as 1
// and 31 are refused with a tone.
const Key kRight28 = Key::character(28);
const Key kLeft29 = Key::character(29);

// A run of cells to compare, as long as its text: trailing blanks are checked, and cells past the
// text are not.
struct Cells {
  int row;
  int column;
  std::string text;
};

// An empty expected list checks no text, only the cursor and the tones. The tone count is exact,
// so 0 demands silence.
struct EditCase {
  const char* name;
  bool printerRegion;
  std::vector<Step> keys;  // F1 is pressed after them
  std::vector<Cells> expected;
  int cursorRow;  // where the cursor waited for the F1
  int cursorColumn;
  int tones;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in EditCase's namespace;
// failures then show the case's name instead of raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

std::vector<Step> repeat(Key key, int times) { return std::vector<Step>(times, Step(key)); }
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<EditCase>& editCases() {
  // In the number-field case, Tab reaches column 70 and the blank fills that one-cell field. Six
  // characters outside 40 to 58 give six tones, with ' (39) and ; (59) just past either end. The
  // eleven accepted ones fill fields of 3, 3, 2 and 3 cells, and the last wraps the cursor to 6,
  // 54. Cases that fill a name with 14 letters need Shift+Tab to come back, since the cursor has
  // already moved on.
  static const std::vector<EditCase> cases = {
      {"FillingAFieldMovesToTheNextField",
       false,
       {"abcdefghijklmn"},
       {{6, 19, "ABCDEFGHIJKLMN"}, {7, 19, "ADDRESS.DAT   "}},
       7,
       19,
       0},
      {"SmallLettersBecomeCapitalsOthersStayAsTyped",
       false,
       {"a1.Zz-"},
       {{6, 19, "A1.ZZ-AT      "}},
       6,
       25,
       0},
      {"NumberFieldTakesBlankAndFortyToFiftyEight",
       true,
       {kTab, " ", "a;'!\"A", "()*+,-./09:"},
       {{6, 70, " "},
        {7, 53, "()*"},
        {7, 66, "+,-"},
        {8, 53, "./"},
        {8, 66, "09:"},
        {6, 54, "LPT1:"}},
       6,
       54,
       6},
      {"ControlCharacterIsRefused",
       false,
       {Key::character(1), Key::character(31)},
       {{6, 19, "NAME.DAT      "}},
       6,
       19,
       2},
      {"BackspaceOnTheThirdCellBlanksItAndMovesLeft",
       false,
       {kRight, kRight, kBackspace},
       {{6, 19, "NA E.DAT      "}},
       6,
       20,
       0},
      {"BackspaceOnTheFirstCellBlanksItWithTheTone",
       false,
       {kBackspace},
       {{6, 19, " AME.DAT      "}},
       6,
       19,
       1},
      {"DelOnAMiddleCellShiftsTheRestLeft",
       false,
       {"abcdefghijklmn", kShiftTab, kRight, kRight, kDel},
       {{6, 19, "ABDEFGHIJKLMN "}},
       6,
       21,
       0},
      {"DelOnTheLastCellOnlyBlanksIt",
       false,
       std::vector<Step>{"abcdefghijklmn", kShiftTab} + repeat(kRight, 13) +
           std::vector<Step>{kDel},
       {{6, 19, "ABCDEFGHIJKLM "}},
       6,
       32,
       0},
      {"CtrlEndOnTheFirstCellBlanksTheField",
       false,
       {kCtrlEnd},
       {{6, 19, std::string(14, ' ')}},
       6,
       19,
       0},
      {"CtrlEndInTheMiddleBlanksToTheEnd",
       false,
       {kRight, kRight, kRight, kRight, kCtrlEnd},
       {{6, 19, "NAME          "}},
       6,
       23,
       0},
      {"LeftOnTheFirstCellSoundsTheTone", false, {kLeft, kLeft29}, {}, 6, 19, 2},
      {"RightOnTheLastCellSoundsTheTone",
       false,
       repeat(kRight, 13) + repeat(kRight28, 2),
       {},
       6,
       32,
       2},
      {"KeysTwentyEightAndTwentyNineMoveLikeRightAndLeft",
       false,
       {kRight28, kRight28, kLeft29},
       {},
       6,
       20,
       0},
      {"EndLandsOnTheFirstCellOfTheLastField", false, {kRight, kRight, kEnd}, {}, 11, 19, 0},
      {"TabOnTheLastFieldWrapsToTheFirst", false, {kEnd, kTab}, {}, 6, 19, 0},
      {"ShiftTabOnTheFirstFieldWrapsToTheLast", false, {kRight, kShiftTab}, {}, 11, 19, 0},
      {"HomeGoesToTheFirstField", false, {kEnd, kRight, kHome}, {}, 6, 19, 0},
      {"EnterGoesDownTheNameFields", false, repeat(kEnter, 5), {}, 11, 19, 0},
      {"EnterOnTheLastNameWrapsToTheFirst", false, repeat(kEnter, 6), {}, 6, 19, 0},
      {"EnterInTheMiddleOfAFieldGoesToTheRowBelow", false, {kRight, kRight, kEnter}, {}, 7, 19, 0},
      {"TabWalksThePrinterFieldsInReadingOrder", true, repeat(kTab, 3), {}, 7, 66, 0},
      {"ShiftTabFromTheSecondCellGoesToThePreviousField",
       true,
       {kTab, kTab, kRight, kShiftTab},
       {},
       6,
       70,
       0},
      {"ShiftTabOnDestWrapsToOffset", true, {kShiftTab}, {}, 8, 66, 0},
      {"EndInThePrinterRegionLandsOnOffset", true, {kEnd}, {}, 8, 66, 0},
      {"EnterInThePrinterRegionTakesTheFirstFieldOfTheNextRow", true, {kEnter}, {}, 7, 53, 0},
      {"EnterOnThePrinterBottomRowWrapsToDest", true, repeat(kEnter, 3), {}, 6, 54, 0},
      {"UpDownPageKeysAndInsAreRefused",
       false,
       {Key::scan(scan::kUp), Key::scan(scan::kDown), Key::scan(scan::kPageUp),
        Key::scan(scan::kPageDown), Key::scan(scan::kInsert), Key::scan(120)},
       {{6, 19, "NAME.DAT      "}},
       6,
       19,
       6},
  };
  return cases;
}

// GoogleTest builds a new fixture for each case, so one case's edits never reach the next.
class FieldEditorCase : public fixture::MainScreenTest,
                        public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditorCase, EditsThePaintedScreen) {
  const EditCase& c = GetParam();
  for (const Step& step : c.keys)
    for (Key key : step.keys) machine.press(key);
  // No key in the table ends the edit, so this F1 must come last.
  machine.pressScan(scan::kF1);

  // The printer edit starts at column 54, its first field's first cell, while the region begins at
  // 53 because the fields on the rows below do.
  std::int16_t code =
      c.printerRegion ? editRegion(ctx, kPrinter, 6, 54) : editRegion(ctx, kFileNames, 6, 19);

  EXPECT_EQ(code, 59);
  for (const Cells& cells : c.expected)
    EXPECT_EQ(row(cells.row, cells.column, static_cast<int>(cells.text.size())), cells.text)
        << "row " << cells.row << " column " << cells.column;
  // Fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(machine.waits.empty());
  EXPECT_EQ(machine.waits.back().row, c.cursorRow);
  EXPECT_EQ(machine.waits.back().column, c.cursorColumn);
  EXPECT_EQ(toneCount(), c.tones);
  for (const auto& wait : machine.waits) EXPECT_TRUE(wait.cursorShown);
  EXPECT_FALSE(ctx.screen.cursorVisible());
}

// The names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, FieldEditorCase, ::testing::ValuesIn(editCases()),
                         [](const auto& info) { return std::string(info.param.name); });

using FieldEditor = fixture::MainScreenTest;

// The screen carries over between passes, but each starts again at 6, 19 and overwrites the same
// cell, so NAME ends as XAME.
TEST_F(FieldEditor, FunctionKeysEndTheEditWithTheirCodes) {
  for (std::uint8_t f = scan::kF1; f <= scan::kF10; ++f) {
    machine.type("x").pressScan(f);
    EXPECT_EQ(editRegion(ctx, kFileNames, 6, 19), f);
    EXPECT_FALSE(ctx.screen.cursorVisible());
  }
  EXPECT_EQ(row(6, 19, 3), "XAM");
}

TEST_F(FieldEditor, EscEndsAtOnceLeavingTheTextAndTheCursorShown) {
  machine.type("ab").press(Key::character(27)).type("cd");
  EXPECT_EQ(editRegion(ctx, kFileNames, 6, 19), 27);
  EXPECT_EQ(row(6, 19, 4), "ABME");
  EXPECT_TRUE(ctx.screen.cursorVisible());
  // The c and d typed after Esc are still queued, which shows that the edit read nothing past it.
  EXPECT_EQ(machine.keysLeft(), 2u);
}

// With no row below to go to, Enter ends the edit and returns 13; in a taller region it moves to
// another row.
TEST_F(FieldEditor, EnterEndsTheEditOfAOneRowRegion) {
  machine.type("q\r");
  EXPECT_EQ(editRegion(ctx, EditRegion{6, 6, 19, 32}, 6, 19), 13);
  EXPECT_EQ(row(6, 19, 2), "QA");
  EXPECT_FALSE(ctx.screen.cursorVisible());
}

TEST_F(FieldEditor, WritesInTheFieldsColoursAndLeavesThemCurrent) {
  // Looked up by role, so the test doesn't depend on particular colour values.
  const std::uint8_t text = ui::roleAttribute(ctx, ui::roleTextField);
  const std::uint8_t number = ui::roleAttribute(ctx, ui::roleNumberField);
  // pdest, then into psetup, which moves on to fwidth.
  machine.type("lpt2:7").pressScan(scan::kF2);
  EXPECT_EQ(editRegion(ctx, kPrinter, 6, 54), 60);
  EXPECT_EQ(row(6, 54, 5), "LPT2:");
  for (int column = 54; column <= 58; ++column) EXPECT_EQ(ctx.screen.attributeAt(6, column), text);
  EXPECT_EQ(ctx.screen.characterAt(6, 70), '7');
  EXPECT_EQ(ctx.screen.attributeAt(6, 70), number);
  // The 7 filled its field and moved the cursor into another number field, whose colour stays
  // current after the edit.
  EXPECT_EQ(ctx.screen.attribute(), number);
  // The labels around the fields are untouched.
  EXPECT_EQ(row(6, 40, 13), "Printer DEST:");
  EXPECT_EQ(row(6, 61, 8), "SETUP #:");
}

TEST_F(FieldEditor, AFieldIsCutAtTheRightEdgeOfTheRegion) {
  // Only the first four cells of NFS lie inside the region: typing the
  // fourth moves on to the next field.
  machine.type("wxyz").pressScan(scan::kF1);
  EXPECT_EQ(editRegion(ctx, EditRegion{6, 7, 19, 22}, 6, 19), 59);
  // The dot is the fifth character of NAME.DAT, at column 23, just outside the region and so left
  // alone.
  EXPECT_EQ(row(6, 19, 5), "WXYZ.");
  EXPECT_EQ(machine.waits.back().row, 7);
  EXPECT_EQ(machine.waits.back().column, 19);
}

}  // namespace
}  // namespace vestrope::forms
