/*
 * Damages one database file at a time and checks how its opener refuses it: a message on row 25, a
 * wait for one key, and the row and tables left behind. A FailureCase carries the damage and the
 * expected row, and OpenerFailure applies it to a freshly written database and calls the opener
 * under test. The NAME file has to be opened first for the other four, because they compare their
 * own file with what it put into the database. The Openers tests at the end cover files that open,
 * the limits of the MISC table and the drawing of the messages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>

#include "commands/db_fixture.h"
#include "db/database.h"
#include "ui/colours.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {
namespace {

namespace fs = std::filesystem;
using testdb::Bytes;

// Picks both the file that is damaged, through fileOf, and the function that is called, through
// run(), so a new value needs a case in both switches.
enum class Opener { name, address, misc, index, select };

const char* fileOf(Opener opener) {
  switch (opener) {
    case Opener::name:
      return testdb::kNameFile;
    case Opener::address:
      return testdb::kAddressFile;
    case Opener::misc:
      return testdb::kMiscFile;
    case Opener::index:
      return testdb::kIndexFile;
    case Opener::select:
      return testdb::kSelectFile;
  }
  // Reached only with a value outside the enum, since each enumerator returns above.
  return "";
}

// Row 25 after the key: the message left as it was, columns 1 to 78
// blanked, or (the ADDRESS "unable" message) columns 22 to 71 blanked.
enum class After { stays, blank1to78, blank22to71 };

// One damaged file and the row 25 it must lead to. The column counts from 1. The label becomes
// part of the test's name, so it has to be unique within its suite and made of letters and digits.
struct FailureCase {
  const char* label;
  Opener opener;
  // Damages the opener's file in the database directory.
  std::function<void(const fs::path& file)> damage;
  int column;
  std::string message;
  After after;
};

// GoogleTest finds this by argument lookup and prints the label for a failing case, as it has no
// readable form for the std::function inside.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

void removeFile(const fs::path& file) { fs::remove(file); }
// The ASSERT sits in a lambda that returns void, as the macro requires. When it fails it ends only
// the lambda: the test is marked failed but runs on.
auto setByte(std::size_t offset, std::uint8_t value) {
  return [=](const fs::path& file) { ASSERT_TRUE(testdb::patchFile(file, offset, {value})); };
}
// Takes the field as a signed number and leaves its byte order to putWord, so cases can name
// counts such as -2 directly.
auto setWord(std::size_t offset, std::int16_t value) {
  return [=](const fs::path& file) {
    Bytes b;
    testdb::putWord(b, 0, value);
    ASSERT_TRUE(testdb::patchFile(file, offset, b));
  };
}
// Applies a and then b to the same file. Both are captured by value, so the temporaries of setByte
// and setWord live on in the case, and nesting two calls gives three changes.
auto both(std::function<void(const fs::path&)> a, std::function<void(const fs::path&)> b) {
  return [=](const fs::path& file) { a(file), b(file); };
}
void emptyFile(const fs::path& file) { ASSERT_TRUE(testdb::truncateFile(file, 0)); }
// The name still exists afterwards but cannot be read as a file, which tells a failed open apart
// from a missing name.
void directoryInstead(const fs::path& file) {
  fs::remove(file);
  fs::create_directory(file);
}

class OpenerFailure : public DbTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Gives the opener's own result, true for success. The select case passes false so that the work
  // file is read; with true the persons would be numbered without it.
  bool run(Opener opener) {
    switch (opener) {
      case Opener::name:
        return openNameFile(ctx, database);
      case Opener::address:
        return openAddressFile(ctx, database);
      case Opener::misc:
        return openMiscFile(ctx, database);
      case Opener::index:
        return openIndexFile(ctx, database);
      case Opener::select:
        return loadSelection(ctx, database, false);
    }
    // An unknown opener counts as a success, so the test's EXPECT_FALSE would catch it.
    return true;
  }
};

TEST_P(OpenerFailure, ShowsItsMessageAtItsColumnAndWaitsForOneKey) {
  const FailureCase& c = GetParam();
  writeAll();
  // The NAME cases go without this, because the damaged file must be the first one opened there.
  if (c.opener != Opener::name) {
    ASSERT_TRUE(openNameFile(ctx, database));
  }
  const fs::path file = dir / fileOf(c.opener);
  c.damage(file);
  // False for the Missing cases and true for the others, the directory included. The comparison at
  // the end thus catches a file that was created and one that was removed.
  const bool existed = fs::exists(file);
  // Marker values no load of the three sample persons would give, so a table that was rebuilt or
  // cleared by a refused open shows up below.
  ctx.selectionTable = {0, 5, 5, 5, 0};
  ctx.miscRecordTable = {0, 7, 7, 7, 7, 0};
  // Taken after the NAME file is open, so that file is part of the count the INDEX and SELECT
  // cases must come back to.
  const std::size_t openBefore = ctx.files.openCount();
  // Dots make a column that was blanked look different from one that was left alone.
  dotRow25();
  machine.type("x");

  EXPECT_FALSE(run(c.opener));

  // One saved row and no key left mean that the opener waited once and took the key.
  ASSERT_EQ(machine.rowsAtKey.size(), 1u);
  EXPECT_EQ(machine.keysLeft(), 0u);
  EXPECT_TRUE(machine.tones().empty());
  std::string atKey;
  std::string after;
  // This message is written at column 22 without blanking the row around it. Its 37 characters
  // follow 21 dots, and 22 more dots fill the row to 80. After the key, columns 22 to 71 are 50
  // blanks, which leaves 21 dots before them and 9 behind.
  if (c.after == After::blank22to71) {
    atKey = std::string(21, '.') + c.message;
    atKey += std::string(80 - atKey.size(), '.');
    after = std::string(21, '.') + std::string(50, ' ') + std::string(9, '.');
  } else {
    atKey = statusRow(c.column, c.message);
    after = c.after == After::stays ? atKey : std::string(78, ' ') + "..";
  }
  EXPECT_EQ(machine.rowsAtKey[0], atKey);
  EXPECT_EQ(row25(), after);
  EXPECT_FALSE(ctx.screen.cursorVisible());

  // A missing file is never created by the attempt.
  EXPECT_EQ(fs::exists(file), existed);
  // A refused NAME file must not leave a person count behind, since the later steps size their
  // tables by it.
  if (c.opener == Opener::name) {
    EXPECT_EQ(database.personCount, 0);
  }
  // The INDEX and SELECT files are closed again on failure.
  if (c.opener == Opener::index || c.opener == Opener::select) {
    EXPECT_EQ(ctx.files.openCount(), openBefore);
  }
  // Refused files leave the tables as they were; only a table that cannot
  // be had goes back to its minimal size.
  EXPECT_EQ(ctx.selectionTable, (std::vector<std::int16_t>{0, 5, 5, 5, 0}));
  // The start of the message decides which table is expected, so a new wording of the memory
  // message has to be carried over to this test.
  const std::vector<std::int16_t> miscTable = c.message.starts_with("Insufficient")
                                                  ? std::vector<std::int16_t>{0, 0, 0}
                                                  : std::vector<std::int16_t>{0, 7, 7, 7, 7, 0};
  EXPECT_EQ(ctx.miscRecordTable, miscTable);
}

std::string caseName(const ::testing::TestParamInfo<FailureCase>& info) { return info.param.label; }

// An empty file can be opened but has no type byte, so it ends with the "Invalid" message and not
// the "Unable" one. The lower case 'n' shows that the type is compared exactly.
INSTANTIATE_TEST_SUITE_P(
    NameFile, OpenerFailure,
    ::testing::Values(FailureCase{"Missing", Opener::name, removeFile, 25,
                                  "Unable to open file NAME.DAT      ...", After::stays},
                      FailureCase{"Directory", Opener::name, directoryInstead, 25,
                                  "Unable to open file NAME.DAT      ...", After::stays},
                      FailureCase{"LowerCaseType", Opener::name, setByte(0, 'n'), 30,
                                  "Invalid NAME File...", After::stays},
                      FailureCase{"OtherType", Opener::name, setByte(0, 'X'), 30,
                                  "Invalid NAME File...", After::stays},
                      FailureCase{"Empty", Opener::name, emptyFile, 30, "Invalid NAME File...",
                                  After::stays}),
    caseName);

// Each of the three messages leaves row 25 differently: "Unable" blanks columns 22 to 71,
// "Invalid" blanks 1 to 78 and "Unmatched" stays. The two odd layouts at offset 1 show that a
// wrong type is reported whatever the layout word holds.
INSTANTIATE_TEST_SUITE_P(
    AddressFile, OpenerFailure,
    ::testing::Values(FailureCase{"Missing", Opener::address, removeFile, 22,
                                  "Unable to open file ADDRESS.DAT   ...", After::blank22to71},
                      FailureCase{"LowerCaseType", Opener::address, setByte(0, 'a'), 28,
                                  "Invalid ADDRESS File...", After::blank1to78},
                      FailureCase{"OtherTypeWithLayoutZero", Opener::address,
                                  both(setByte(0, 'M'), setWord(1, 0)), 28,
                                  "Invalid ADDRESS File...", After::blank1to78},
                      FailureCase{"OtherTypeWithOddLayout", Opener::address,
                                  both(setByte(0, 'Z'), setWord(1, 0x4141)), 28,
                                  "Invalid ADDRESS File...", After::blank1to78},
                      FailureCase{"Empty", Opener::address, emptyFile, 28,
                                  "Invalid ADDRESS File...", After::blank1to78},
                      FailureCase{"OtherDatabase", Opener::address, setByte(10, 0), 23,
                                  "Unmatched NAME & ADDRESS Files...", After::stays}),
    caseName);

// The table needs the record count plus 2 entries. A count of -2 would give none and 32767 would
// give 32769, and both are refused; -1 and 32766 are the last counts that pass.
INSTANTIATE_TEST_SUITE_P(
    MiscFile, OpenerFailure,
    ::testing::Values(FailureCase{"Missing", Opener::misc, removeFile, 22,
                                  "Unable to open file MISC.DAT      ...", After::stays},
                      FailureCase{"LowerCaseType", Opener::misc, setByte(0, 'm'), 30,
                                  "Invalid MISC File...", After::blank1to78},
                      FailureCase{"OtherDatabase", Opener::misc, setByte(5, 0), 25,
                                  "Unmatched NAME & MISC Files...", After::stays},
                      FailureCase{"CountMinus2", Opener::misc, setWord(3, -2), 21,
                                  "Insufficient Memory to Build Table...", After::stays},
                      FailureCase{"CountMinus32768", Opener::misc, setWord(3, -32768), 21,
                                  "Insufficient Memory to Build Table...", After::stays},
                      FailureCase{"Count32767", Opener::misc, setWord(3, 32767), 21,
                                  "Insufficient Memory to Build Table...", After::stays}),
    caseName);

// The sample database has three persons, so 2 and 4 are both refused: the count at offset 12 has
// to match exactly. The last two cases hold several faults at once and fix the order of the tests:
// type, then identity, then count.
INSTANTIATE_TEST_SUITE_P(
    IndexFile, OpenerFailure,
    ::testing::Values(FailureCase{"Missing", Opener::index, removeFile, 23,
                                  "Unable to Open File INDEX.DAT     ...", After::stays},
                      FailureCase{"LowerCaseType", Opener::index, setByte(0, 'x'), 30,
                                  "Invalid INDEX File...", After::stays},
                      FailureCase{"OtherDatabase", Opener::index, setByte(7, 0), 25,
                                  "Unmatched NAME & INDEX Files...", After::stays},
                      FailureCase{"FewerPersons", Opener::index, setWord(12, 2), 28,
                                  "Incomplete INDEX File...", After::stays},
                      FailureCase{"MorePersons", Opener::index, setWord(12, 4), 28,
                                  "Incomplete INDEX File...", After::stays},
                      FailureCase{"TypeTestedFirst", Opener::index,
                                  both(setByte(0, 'Y'), both(setByte(2, 0), setWord(12, 9))), 30,
                                  "Invalid INDEX File...", After::stays},
                      FailureCase{"IdentityBeforeCount", Opener::index,
                                  both(setByte(2, 0), setWord(12, 9)), 25,
                                  "Unmatched NAME & INDEX Files...", After::stays}),
    caseName);

// PersonCountHighByte turns the count of 3 into 259 by its second byte alone, so a comparison of
// the low byte would let it pass. A wrong format code at offset 1 gives the same message as a
// wrong type.
INSTANTIATE_TEST_SUITE_P(
    SelectFile, OpenerFailure,
    ::testing::Values(FailureCase{"Missing", Opener::select, removeFile, 25,
                                  "Unable to open file SELECT.WRK    ...", After::blank1to78},
                      FailureCase{"LowerCaseType", Opener::select, setByte(0, 'w'), 27,
                                  "Invalid SELECT Work File...", After::stays},
                      FailureCase{"FormatCode", Opener::select, setByte(1, 4), 27,
                                  "Invalid SELECT Work File...", After::stays},
                      FailureCase{"OtherDatabase", Opener::select, setByte(4, 0), 21,
                                  "Unmatched NAME & Select Work Files...", After::stays},
                      FailureCase{"OtherPersonCount", Opener::select, setWord(13, 4), 21,
                                  "Unmatched NAME & Select Work Files...", After::stays},
                      FailureCase{"PersonCountHighByte", Opener::select, setByte(14, 1), 21,
                                  "Unmatched NAME & Select Work Files...", After::stays}),
    caseName);

class Openers : public DbTest {};

// Nothing may be drawn on success, so all 80 dots must still be there and no wait may have been
// recorded.
TEST_F(Openers, AValidDatabaseOpensWithoutAMessage) {
  data.addressRecordCount = 40;  // disagrees with the records present: not reported
  writeAll(0);
  dotRow25();
  EXPECT_TRUE(openNameFile(ctx, database));
  EXPECT_TRUE(openAddressFile(ctx, database));
  EXPECT_TRUE(openMiscFile(ctx, database));
  EXPECT_TRUE(openIndexFile(ctx, database));
  EXPECT_EQ(row25(), std::string(80, '.'));
  EXPECT_TRUE(machine.rowsAtKey.empty());
  EXPECT_EQ(database.personCount, 3);
  EXPECT_EQ(database.layoutVersion, 0);
  EXPECT_EQ(database.addressRecordCount, 40);
}

// An empty database is no fault at this stage; loadSelection is the step that turns it away.
TEST_F(Openers, NameFileWithNoPersonsOpens) {
  data.persons.clear();
  writeAll();
  EXPECT_TRUE(openNameFile(ctx, database));
  EXPECT_EQ(database.personCount, 0);
}

TEST_F(Openers, NameFileTakesTheNormalColours) {
  writeAll();
  // An unusual attribute is set first, so the one found at column 30, where the message begins,
  // can only come from the opener.
  ctx.screen.setAttribute(0x4E);
  ASSERT_TRUE(testdb::truncateFile(dir / testdb::kNameFile, 0));
  machine.type("x");
  EXPECT_FALSE(openNameFile(ctx, database));
  EXPECT_EQ(ctx.screen.attributeAt(25, 30), ui::roleAttribute(ctx, ui::roleNormal));
}

// Entries 0 to recordCount + 1: the table that was there is replaced.
TEST_F(Openers, MiscTableIsSizedFromTheRecordCount) {
  // The counts give tables of 2, 1, 7 and 32768 entries, the last being the largest allowed.
  for (std::int16_t count : std::initializer_list<std::int16_t>{0, -1, 5, 32766}) {
    SCOPED_TRACE(count);
    data.miscRecordCount = count;
    writeAll();
    // Nine entries of 4 differ from every expected table in size and in value, so a table that was
    // only resized would show.
    ctx.miscRecordTable.assign(9, 4);
    db::Database db;
    ASSERT_TRUE(openNameFile(ctx, db));
    ASSERT_TRUE(openMiscFile(ctx, db));
    EXPECT_EQ(ctx.miscRecordTable,
              std::vector<std::int16_t>(static_cast<std::size_t>(count + 2), 0));
    // The next round writes the same files again and opens them anew, so none may stay open from
    // this one.
    ctx.files.closeAll();
  }
  EXPECT_FALSE(db::miscTableSize(-2));
  EXPECT_FALSE(db::miscTableSize(32767));
  EXPECT_EQ(db::miscTableSize(-1), 1u);
}

TEST_F(Openers, AddressUnableMessageIsCutBeforeColumn79) {
  writeAll();
  ASSERT_TRUE(openNameFile(ctx, database));
  // With 60 letters the message is 20 + 60 + 3 = 83 characters long and would run from column 22
  // far past the row's end. It has to stop at column 78, which leaves the dots in columns 79 and
  // 80.
  ctx.state.fileNames[state::slot::kAddress] = state::FixedText::of(std::string(60, 'Q'));
  dotRow25();
  machine.type("x");
  EXPECT_FALSE(openAddressFile(ctx, database));
  ASSERT_EQ(machine.rowsAtKey.size(), 1u);
  EXPECT_EQ(machine.rowsAtKey[0].substr(21, 20), "Unable to open file ");
  EXPECT_EQ(machine.rowsAtKey[0].substr(78), "..");
}

}  // namespace
}  // namespace vestrope::commands
