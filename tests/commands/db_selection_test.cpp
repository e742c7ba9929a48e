/*
 * Checks how loadSelection fills the selection table, either with every person or from the flag
 * bytes of the SELECT work file, and how isSelected reads it. The table is indexed by person ID
 * and has N + 2 entries, with a 0 at each end. The file's first record is a header, and after any
 * offset records each flag record serves 100 persons and brings one set message. The fixture
 * writes the database, puts its own work file in place and opens the NAME file, which must come
 * before any load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "db/database.h"
#include "commands/db_fixture.h"

namespace vestrope::db {
namespace {

using testdb::Bytes;

class Selection : public DbTest {
 protected:
  // A fixed clock makes the times in the messages exact: 09:08:07.
  Selection() { machine.setNow({1996, 3, 4, 9, 8, 7}); }

  // A database of n persons whose SELECT work file is made with `options`.
  void makePersons(int n) {
    // The index goes as well, since its entries refer to the persons being replaced.
    data.persons.clear();
    data.index.clear();
    for (int id = 1; id <= n; ++id)
      data.persons.push_back({.id = static_cast<std::int16_t>(id), .surname = "Fenwick"});
  }
  void openWithSelect(const testdb::SelectOptions& options) {
    // writeAll puts down a SELECT file of its own, so the one made from `options` has to be
    // written after it.
    writeAll();
    write(testdb::kSelectFile, testdb::selectFileBytes(data, options));
    ASSERT_TRUE(openNameFile(ctx, database));
    dotRow25();
    // Drops the rows drawn while setting up, so the history holds only what the load shows.
    machine.rowHistory.clear();
  }
  std::vector<int> selectedIds() const {
    std::vector<int> ids;
    // Starts below 1 and runs past N, so an ID outside the range that counts as selected would
    // appear in the list.
    for (int id = -1; id <= database.personCount + 2; ++id)
      if (isSelected(database, id)) ids.push_back(id);
    return ids;
  }
  // The set messages row 25 showed, in order.
  std::vector<std::string> setMessages() const {
    std::vector<std::string> shown;
    for (const std::string& row : machine.rowHistory)
      if (row.find("Selection Set #") != std::string::npos) shown.push_back(row);
    return shown;
  }
};

TEST_F(Selection, AllRecordsNumbersEveryPersonWithoutAFile) {
  writeAll();
  // With the file gone, a load that still tried to read it would fail or show a message.
  std::filesystem::remove(dir / testdb::kSelectFile);
  ASSERT_TRUE(openNameFile(ctx, database));
  dotRow25();
  const std::size_t open = ctx.files.openCount();
  ASSERT_TRUE(loadSelection(ctx, database, true));
  EXPECT_EQ(ctx.selectionTable, (std::vector<std::int16_t>{0, 1, 2, 3, 0}));
  EXPECT_EQ(database.selectedCount, 3);
  EXPECT_EQ(database.totalCount, 3);
  EXPECT_EQ(selectedIds(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(row25(), std::string(80, '.'));
  EXPECT_EQ(ctx.files.openCount(), open);
}

TEST_F(Selection, NoPersonsEndsWithoutAMessage) {
  // The negative counts must end the load before they are used as a size. The table keeps its
  // three entries, and both ways of loading return false.
  for (std::int16_t count : std::initializer_list<std::int16_t>{0, -1, -32768}) {
    data.personCount = count;
    writeAll();
    Database db;
    ASSERT_TRUE(openNameFile(ctx, db));
    dotRow25();
    EXPECT_FALSE(loadSelection(ctx, db, true));
    EXPECT_FALSE(loadSelection(ctx, db, false));
    EXPECT_EQ(row25(), std::string(80, '.'));
    EXPECT_TRUE(machine.rowsAtKey.empty());
    EXPECT_EQ(ctx.selectionTable.size(), 3u);
    ctx.files.closeAll();
  }
}

// N = 100 takes one flag record and one set message; N = 101 takes two,
// person 101 being byte 0 of the second.
TEST_F(Selection, OneSetMessagePerFlagRecordUsed) {
  for (std::int16_t n : std::initializer_list<std::int16_t>{100, 101}) {
    SCOPED_TRACE(n);
    makePersons(n);
    data.selected = {1, 100, n};
    testdb::SelectOptions options;
    options.flagRecords = 3;  // a record more than needed, all flags set
    openWithSelect(options);
    // Fills the third flag record, which neither N needs. Were it read, the run would show another
    // set message.
    std::vector<std::uint8_t> all(101, 1);
    ASSERT_TRUE(testdb::patchFile(dir / testdb::kSelectFile, 3 * kSelectRecordLength, all));

    ASSERT_TRUE(loadSelection(ctx, database, false));
    std::vector<std::string> expected = {statusRow(23, "Loading Selection Table at 09:08:07"),
                                         statusRow(22, "Selection Set # 1 Loaded at 09:08:07")};
    if (n == 101) expected.push_back(statusRow(22, "Selection Set # 2 Loaded at 09:08:07"));
    std::vector<std::string> shown = machine.rowHistory;
    // The dotted rows are only the background between messages, so they are taken out before the
    // comparison.
    std::erase(shown, std::string(80, '.'));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(row25(), expected.back());
    const std::vector<int> ids =
        n == 100 ? std::vector<int>{1, 100} : std::vector<int>{1, 100, 101};
    EXPECT_EQ(selectedIds(), ids);
    EXPECT_EQ(ctx.selectionTable.size(), static_cast<std::size_t>(n + 2));
    EXPECT_EQ(ctx.selectionTable.back(), 0);
    EXPECT_TRUE(machine.rowsAtKey.empty());
    EXPECT_TRUE(machine.tones().empty());
    ctx.files.closeAll();
  }
}

TEST_F(Selection, FlagRecordsBeginAfterTheOffsetRecords) {
  makePersons(3);
  data.selected = {2};
  testdb::SelectOptions options;
  // The flags of persons 1 to 3 move to record 5: one header, three skipped records and one flag
  // record. The file's size at the end confirms that layout.
  options.flagRecordOffset = 3;
  openWithSelect(options);
  // Records 2 to 4 are skipped, whatever they hold.
  ASSERT_TRUE(testdb::patchFile(dir / testdb::kSelectFile, kSelectRecordLength,
                                Bytes(3 * kSelectRecordLength, 0xFF)));
  ASSERT_TRUE(loadSelection(ctx, database, false));
  EXPECT_EQ(selectedIds(), (std::vector<int>{2}));
  EXPECT_EQ(testdb::readFile(dir / testdb::kSelectFile).size(), 5u * kSelectRecordLength);
}

TEST_F(Selection, AnyFlagByteButZeroSelects) {
  makePersons(4);
  testdb::SelectOptions options;
  // The table holds 1 for a selected person whatever the flag byte was: a blank, 0xFF and 1 all
  // become 1.
  options.flags = Bytes{' ', 0, 0xFF, 1};
  openWithSelect(options);
  ASSERT_TRUE(loadSelection(ctx, database, false));
  EXPECT_EQ(selectedIds(), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(ctx.selectionTable, (std::vector<std::int16_t>{0, 1, 0, 1, 1, 0}));
}

TEST_F(Selection, CountsComeFromTheHeaderNotTheFlags) {
  makePersons(5);
  data.selected = {1, 2, 3};
  testdb::SelectOptions options;
  // The two header counts are added: 7 + 5 = 12, although three flags are set and there are only
  // five persons.
  options.selectedCount1 = 7;
  options.selectedCount2 = 5;
  openWithSelect(options);
  ASSERT_TRUE(loadSelection(ctx, database, false));
  EXPECT_EQ(database.selectedCount, 12);
  EXPECT_EQ(database.totalCount, 5);
  EXPECT_EQ(selectedIds(), (std::vector<int>{1, 2, 3}));
}

// Flags the file does not hold read as zero bytes: those persons are not
// selected, and every set is still counted.
TEST_F(Selection, AShortFileLeavesTheRestUnselected) {
  makePersons(250);
  data.selected = {5, 100, 101, 250};
  // 250 persons need three flag records and the file has one. Persons 5 and 100 lie in it; 101 and
  // 250 do not.
  testdb::SelectOptions options;
  options.flagRecords = 1;
  openWithSelect(options);
  ASSERT_TRUE(loadSelection(ctx, database, false));
  EXPECT_EQ(selectedIds(), (std::vector<int>{5, 100}));
  EXPECT_EQ(setMessages().size(), 3u);
  EXPECT_TRUE(machine.rowsAtKey.empty());
}

TEST_F(Selection, TheWorkFileIsClosedOnSuccess) {
  openWithSelect({});
  const std::size_t open = ctx.files.openCount();
  ASSERT_TRUE(loadSelection(ctx, database, false));
  EXPECT_EQ(ctx.files.openCount(), open);
  // Persons 1 and 3 are the selection that the sample database comes with.
  EXPECT_EQ(selectedIds(), (std::vector<int>{1, 3}));
}

TEST_F(Selection, IsSelectedOutsideOneToNIsFalse) {
  writeAll();
  ASSERT_TRUE(openNameFile(ctx, database));
  ASSERT_TRUE(loadSelection(ctx, database, true));
  // Covers both neighbours of the range 1 to 3, the 16-bit limits and a number that does not fit
  // in 16 bits.
  for (std::int32_t id : {0, -1, 4, 32767, -32768, 70000})
    EXPECT_FALSE(isSelected(database, id));
  // A table smaller than N (given back after a run) never reads past its end.
  database.selectionTable.assign(3, 1);
  // Three entries reach up to index 2. Person 3 is within N but beyond the table, so the table's
  // size has to be tested as well as the count.
  EXPECT_TRUE(isSelected(database, 2));
  EXPECT_FALSE(isSelected(database, 3));
}

}  // namespace
}  // namespace vestrope::db
