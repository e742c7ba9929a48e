/*
 * Feeds keys to `editPrinterParameters` and checks what it stores, repaints and reports. F1 stores
 * the typed fields in the state and the working forms values, and a changed set-up number also
 * loads a record from PRINTER.TBL; Esc drops the edit. The rules for single fields are rows in
 * `printerCases`, run by one parameterised test. The tests after it cover long names, Esc, a table
 * that comes late or cannot be read, a short packed element and the reading of numbers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/field_number.h"
#include "commands/settings_commands.h"
#include "commands/setup_table.h"
#include "support/screen_assert.h"
#include "support/settings_fixture.h"
#include "support/setup_table_builder.h"

namespace vestrope::commands {
namespace {

using platform::Key;
namespace scan = platform::scan;

const Key kTab = Key::character(9);
const Key kEsc = Key::character(27);
const Key kEnd = Key::scan(scan::kEnd);
const Key kCtrlEnd = Key::scan(scan::kCtrlEnd);
const Key kShiftTab = Key::scan(scan::kShiftTab);
const Key kF1 = Key::scan(scan::kF1);

// Both constructors convert implicitly, so a list can mix keys and text: {kTab, "2", "100"} stands
// for five key presses.
struct Step {
  Step(const char* text) {  // NOLINT: typed text reads best bare in the tables
    for (const char* c = text; *c; ++c)
      keys.push_back(Key::character(static_cast<std::uint8_t>(*c)));
  }
  Step(Key key) : keys{key} {}  // NOLINT
  std::vector<Key> keys;
};

// `column` counts from 1, so 20 puts 19 blanks in front. The result is 78 long because it is
// compared whole with the status lines kept in `machine.waits`.
std::string statusLine(int column, const std::string& text) {
  std::string line(static_cast<std::size_t>(column - 1), ' ');
  line += text;
  line.resize(78, ' ');
  return line;
}

const std::string kPrompt = statusLine(20, "Change PRINTER Parameters, then Press F1");
const std::string kDiskette = statusLine(13, "Place diskette with PRINTER.TBL in default drive...");
std::string notInitialised(const char* number) {
  return statusLine(18, std::string("Table for SETUP ") + number + "  has not been initialized...");
}

// The sample state's printer strings, and those of set-up 2 in the table.
const std::vector<std::string> kSampleStrings = {"\x1b@", "", "\r\n", "\f", "      "};
// The first string is written in two pieces because a hex escape takes in all the hex digits that
// follow: "\x1bE" would be read as one number, not as Esc and "E".
const std::vector<std::string> kSetup2Strings = {
    "\x1b"
    "E",
    "\x1b(s", "\r\n", "\f\r", "ABCDEF"};

// Holds set-ups 1 to 4. Set-up 9, which one case asks for, is left out and so lies past the end of
// the table.
support::SetupTableBuilder sampleTable() {
  support::SetupTableBuilder table;
  // Set-up 1 in the table differs from the state: typing 1 must not reload it.
  table.setup(1, {true, 9, 100, 50, "XX", "", "", "", "      "});
  table.setup(2, {true, 7, 132, 88, kSetup2Strings[0], kSetup2Strings[1], kSetup2Strings[2],
                  kSetup2Strings[3], kSetup2Strings[4]});
  support::SetupRecord blank;
  blank.initialised = false;
  table.setup(3, blank);
  // Every string as long as its slot, none ended by a byte 255.
  table.setup(4, {true, 1, 96, 72, "0123456789", "abcdef", "ghijkl", "mnopqr", "stuvwx"});
  return table;
}

// Builds element 0 of the printer parameters: four values of one byte each. Where `char` is
// signed, 132 reads back as -124, so code that takes a value out must go through `std::uint8_t`.
std::string packed(int setup, int printerByte, int width, int length) {
  return {static_cast<char>(setup), static_cast<char>(printerByte), static_cast<char>(width),
          static_cast<char>(length)};
}

struct PrinterCase {
  const char* name;
  // Where this is false, a lookup would bring up the diskette message. The cases with set-up 0 and
  // blank expect no message, which proves that they look nothing up.
  bool tableThere;
  // Keys from the pdest field on; F1 is pressed after them, then the
  // answers to the messages.
  std::vector<Step> keys;
  // Pressed after F1, one for each message expected, as any left over would fail the check of
  // `keysLeft`.
  std::vector<Step> answers;
  std::string element0;
  std::vector<std::string> strings;  // elements 1 to 5
  // The repainted psetup, fwidth, flength, fmargin and foffset fields.
  std::vector<std::string> fields;
  std::vector<std::string> messages;  // status lines of the waits after the edit
};

// GoogleTest finds this overload when it prints a parameter, so a failure shows the case's name
// and not the bytes of the struct.
void PrintTo(const PrinterCase& c, std::ostream* os) { *os << c.name; }

// The fields follow in the order pdest, psetup, fwidth, flength, fmargin, foffset. A filled field
// moves on by itself: after Tab, "2" fills the one column of psetup and "100" lands in fwidth. A
// field that is not filled needs Tab, End goes to the last field and Ctrl-End blanks the current
// one.
const std::vector<PrinterCase>& printerCases() {
  // Width and length are stored in a byte, so 300 becomes 300 - 256 = 44 and 256 becomes 0, while
  // a typed value of zero or less is ignored. A new set-up brings its own width and length, but a
  // value typed in the same edit wins over the record's. When the record cannot be loaded, the old
  // set-up number stays and a typed width is still stored.
  static const std::vector<PrinterCase> cases = {
      {"SameSetupNumberReloadsNothing",
       true,
       {kTab, "1"},
       {},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "  0"},
       {}},
      {"NewSetupWithTheWidthUnchangedTakesTheRecordsSize",
       true,
       {kTab, "2"},
       {},
       packed(2, 7, 132, 88),
       kSetup2Strings,
       {"2", "132", " 88", " 0", "  0"},
       {}},
      {"NewSetupWithATypedWidthKeepsTheTypedWidth",
       true,
       {kTab, "2", "100"},
       {},
       packed(2, 7, 100, 88),
       kSetup2Strings,
       {"2", "100", " 88", " 0", "  0"},
       {}},
      {"NewSetupWithATypedLengthKeepsTheTypedLength",
       true,
       {kTab, "2", kTab, " 70"},
       {},
       packed(2, 7, 132, 70),
       kSetup2Strings,
       {"2", "132", " 70", " 0", "  0"},
       {}},
      {"Width300IsStoredAs44",
       true,
       {kTab, kTab, "300"},
       {},
       packed(1, 0, 44, 66),
       kSampleStrings,
       {"1", " 44", " 66", " 0", "  0"},
       {}},
      {"Width256IsStoredAs0",
       true,
       {kTab, kTab, "256"},
       {},
       packed(1, 0, 0, 66),
       kSampleStrings,
       {"1", "  0", " 66", " 0", "  0"},
       {}},
      {"WidthAndLengthOfZeroBlankOrNegativeAreIgnored",
       true,
       {kTab, kTab, "  0", "-5 "},
       {},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "  0"},
       {}},
      {"BlankWidthIsIgnored",
       true,
       {kTab, kTab, kCtrlEnd},
       {},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "  0"},
       {}},
      {"OffsetMinusOneIsStoredAs255",
       true,
       {kEnd, kCtrlEnd, "-1"},
       {},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "255"},
       {}},
      {"MarginIsTaken",
       true,
       {kEnd, kShiftTab, "12"},
       {},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", "12", "  0"},
       {}},
      {"NegativeMarginKeepsTheOldMargin",
       true,
       {kEnd, kShiftTab, "-3"},
       {},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "  0"},
       {}},
      {"SetupZeroReadsNoTable",
       false,
       {kTab, "0"},
       {},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "  0"},
       {}},
      {"BlankSetupReadsNoTable",
       false,
       {kTab, " "},
       {},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "  0"},
       {}},
      {"StringSlotsWithoutByte255AreTakenWhole",
       true,
       {kTab, "4"},
       {},
       packed(4, 1, 96, 72),
       {"0123456789", "abcdef", "ghijkl", "mnopqr", "stuvwx"},
       {"4", " 96", " 72", " 0", "  0"},
       {}},
      {"UninitialisedRecordIsReportedAndLoadsNothing",
       true,
       {kTab, "3"},
       {"x"},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "  0"},
       {notInitialised("3")}},
      {"RecordPastTheEndOfTheTableIsNotInitialised",
       true,
       {kTab, "9"},
       {"x"},
       packed(1, 0, 80, 66),
       kSampleStrings,
       {"1", " 80", " 66", " 0", "  0"},
       {notInitialised("9")}},
      {"MissingTableRetriesOnAKeyAndGivesUpOnEsc",
       false,
       {kTab, "2", "50 "},
       {"x", kEsc},
       packed(1, 0, 50, 66),
       kSampleStrings,
       {"1", " 50", " 66", " 0", "  0"},
       {kDiskette, kDiskette}},
  };
  return cases;
}

class PrinterParameters : public fixture::MainScreenTest {
 protected:
  void putTable() { sampleTable().write(directory / "PRINTER.TBL"); }

  // Read from the screen and not from the state, so a missing repaint is noticed. The values are
  // right-aligned in their columns, hence the leading blanks in the expected texts.
  std::vector<std::string> shownFields() const {
    return {row(6, 70, 1), row(7, 53, 3), row(7, 66, 3), row(8, 53, 2), row(8, 66, 3)};
  }
  // Element 0 is left out because it holds packed bytes and is compared separately.
  std::vector<std::string> strings() const {
    return {ctx.state.printerParams.begin() + 1, ctx.state.printerParams.end()};
  }
  // The status lines of the waits that came after the edit.
  std::vector<std::string> messages(std::size_t editWaits) const {
    std::vector<std::string> out;
    for (std::size_t i = editWaits; i < machine.waits.size(); ++i)
      out.push_back(machine.waits[i].statusLine);
    return out;
  }
};

class PrinterParametersCase : public PrinterParameters,
                              public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(PrinterParametersCase, StoresAndShowsTheValues) {
  const PrinterCase& c = GetParam();
  if (c.tableThere) putTable();
  // Starts at 1 for F1. Each key of the edit takes one wait, so this is also the index of the
  // first message: Tab, "2", "50 " and F1 make 6 keys, and the two diskette messages are waits 6
  // and 7.
  std::size_t editKeys = 1;
  for (const Step& step : c.keys) {
    for (Key key : step.keys) machine.press(key);
    editKeys += step.keys.size();
  }
  machine.press(kF1);
  for (const Step& step : c.answers)
    for (Key key : step.keys) machine.press(key);

  editPrinterParameters(ctx);

  EXPECT_EQ(machine.keysLeft(), 0u);
  EXPECT_EQ(machine.waits.front().statusLine, kPrompt);
  EXPECT_EQ(ctx.state.printerParams[0], c.element0);
  EXPECT_EQ(strings(), c.strings);
  EXPECT_EQ(shownFields(), c.fields);
  EXPECT_EQ(messages(editKeys), c.messages);
  // The working values must agree with the packed bytes. The casts keep a width such as 132 from
  // turning negative.
  EXPECT_EQ(ctx.setupNumber, static_cast<std::uint8_t>(c.element0[0]));
  EXPECT_EQ(ctx.formsWidth, static_cast<std::uint8_t>(c.element0[2]));
  EXPECT_EQ(ctx.formsLength, static_cast<std::uint8_t>(c.element0[3]));
  EXPECT_EQ(ctx.files.openCount(), 0u);
  EXPECT_FALSE(ctx.screen.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Fields, PrinterParametersCase, ::testing::ValuesIn(printerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterParameters, DestinationIsStoredInCapitalsAtTheSlotsLength) {
  machine.type("com1:").press(kF1);
  editPrinterParameters(ctx);
  EXPECT_EQ(ctx.state.fileNames[0].str(), "COM1:");
  EXPECT_TRUE(support::textInAttribute(ctx.screen, 6, 54,
                                       "COM1:", ui::roleAttribute(ctx, ui::roleTextField)));
}

// The field shows five columns of a longer name. If an untouched field were stored, the slot would
// be cut down to "/var/", so the name may be written back only when it was changed.
TEST_F(PrinterParameters, AnUntouchedLongDestinationKeepsItsSlot) {
  ctx.state.fileNames[0] = state::FixedText::of("/var/spool/printer-out");
  // The state was changed after the fixture's set-up, so the fields are shown again before the
  // edit.
  forms::showPrinterValues(ctx);
  machine.press(kTab).press(kTab).type("100").press(kF1);
  editPrinterParameters(ctx);
  EXPECT_EQ(ctx.state.fileNames[0].str(), "/var/spool/printer-out");
  EXPECT_EQ(ctx.formsWidth, 100);
  EXPECT_EQ(row(6, 54, 5), "/var/");

  // Four steps right reach the fifth column, where "x" replaces the slash. The five columns then
  // become the whole name, the rest of the slot is blanked, and the typed letter alone is turned
  // into a capital.
  for (int i = 0; i < 4; ++i) machine.pressScan(scan::kRight);
  machine.type("x").press(kF1);
  editPrinterParameters(ctx);
  EXPECT_EQ(ctx.state.fileNames[0].str(), "/varX                 ");
}

TEST_F(PrinterParameters, EscChangesNothingAndShowsTheStoredValues) {
  putTable();
  const state::SuiteState before = ctx.state;
  // Changes the destination, set-up, width and offset before Esc: "2999" is 2 for the set-up and
  // 999 for the width. The table is there, so a load that came too early would show in the
  // strings.
  machine.type("lpt2:").type("2999").pressScan(scan::kEnd).type("-1").press(kEsc);
  editPrinterParameters(ctx);
  EXPECT_EQ(ctx.state.printerParams, before.printerParams);
  EXPECT_EQ(ctx.state.fileNames, before.fileNames);
  EXPECT_EQ(row(6, 54, 5), "LPT1:");
  EXPECT_EQ(shownFields(), (std::vector<std::string>{"1", " 80", " 66", " 0", "  0"}));
  EXPECT_EQ(ctx.formsOffset, 0);
}

TEST_F(PrinterParameters, TableThatAppearsAfterTheDisketteMessageIsLoaded) {
  // The table is written while the diskette message is up, so the key that answers it leads to a
  // second try that finds the file.
  machine.onWait = [this](int) {
    if (machine.waits.back().statusLine == kDiskette) putTable();
  };
  machine.press(kTab).type("2").press(kF1).type(" ");
  editPrinterParameters(ctx);
  EXPECT_EQ(ctx.state.printerParams[0], packed(2, 7, 132, 88));
  EXPECT_EQ(strings(), kSetup2Strings);
  EXPECT_EQ(shownFields()[0], "2");
}

TEST_F(PrinterParameters, ATableThatIsAFifoIsATableThatCannotBeFound) {
  // Nobody will ever write into it: opening it must not wait for a writer.
  ASSERT_EQ(::mkfifo((directory / "PRINTER.TBL").c_str(), 0600), 0);
  machine.press(kTab).type("2").press(kF1).type("x").press(kEsc);
  editPrinterParameters(ctx);
  EXPECT_EQ(machine.keysLeft(), 0u);
  // The last two waits are the message and its return after "x"; Esc then gives up as it does for
  // a missing table.
  EXPECT_EQ(messages(machine.waits.size() - 2), (std::vector<std::string>{kDiskette, kDiskette}));
  EXPECT_EQ(ctx.files.openCount(), 0u);
}

TEST_F(PrinterParameters, ShortPackedElementKeepsItsLength) {
  // A state that breaks the rules: element 0 holds only the set-up number
  // and the printer byte. Nothing is added to it, and the width, which it
  // cannot hold, reads as 0 as at start-up.
  ctx.state.printerParams[0] = std::string("\x01\x00", 2);
  ui::initialiseWorkingValues(ctx);
  putTable();
  // "2" goes to the set-up and "100" to the width. The element has no third byte, so the typed
  // width is lost, while set-up 2 and its printer byte 7 are stored.
  machine.press(kTab).type("2100").press(kF1);
  editPrinterParameters(ctx);
  EXPECT_EQ(ctx.state.printerParams[0], std::string("\x02\x07", 2));
  EXPECT_EQ(strings(), kSetup2Strings);
  EXPECT_EQ(ctx.formsWidth, 0);
  EXPECT_EQ(shownFields()[1], "  0");
}

TEST_F(PrinterParameters, MarginAndOffsetLastOnlyForTheRun) {
  machine.pressScan(scan::kEnd)
      .press(kCtrlEnd)
      .type("12")
      .press(kShiftTab)
      .press(kCtrlEnd)
      .type("5");
  machine.press(kF1);
  editPrinterParameters(ctx);
  EXPECT_EQ(ctx.formsMargin, 5);
  EXPECT_EQ(ctx.formsOffset, 12);
  // Margin and offset are not part of the saved state, so setting the working values up again
  // gives 0 for both.
  ui::initialiseWorkingValues(ctx);
  EXPECT_EQ(ctx.formsMargin, 0);
  EXPECT_EQ(ctx.formsOffset, 0);
}

struct NumberCase {
  const char* text;
  double value;
  std::int16_t rounded;
};

// Blanks are skipped even between digits, so "8 0" is 80. A sign counts only in front, and reading
// stops at the first character that does not fit: "1.2.3" gives 1.2, "1-2" gives 1 and "--3" gives
// 0. Halves round away from zero, 2.5 to 3 and -2.5 to -3.
TEST(NumberRule, ReadsLikeTheOldNumberFields) {
  const NumberCase cases[] = {
      {"   ", 0, 0},     {" 80", 80, 80}, {"8 0", 80, 80},    {"-1 ", -1, -1},
      {"+7", 7, 7},      {"2.5", 2.5, 3}, {"-2.5", -2.5, -3}, {".5", 0.5, 1},
      {"1.2.3", 1.2, 1}, {"12:", 12, 12}, {"1-2", 1, 1},      {"--3", 0, 0},
      {"(5)", 0, 0},     {"*", 0, 0},     {"-", 0, 0},        {"99.49", 99.49, 99},
  };
  for (const NumberCase& c : cases) {
    EXPECT_DOUBLE_EQ(fieldNumber(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(roundedNumber(fieldNumber(c.text)), c.rounded) << '"' << c.text << '"';
  }
  // Values beyond 16 bits stop at the nearest limit. Converting such a double directly would be
  // undefined in C++.
  EXPECT_EQ(roundedNumber(1e9), INT16_MAX);
  EXPECT_EQ(roundedNumber(-1e9), INT16_MIN);
}

}  // namespace
}  // namespace vestrope::commands
