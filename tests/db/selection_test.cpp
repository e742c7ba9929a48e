#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "db/database.h"
#include "db/db_fixture.h"

namespace vestrope::db {
namespace {

using testdb::Bytes;

// The sets a reading told, in order.
class SetsTold : public SelectionProgress {
 public:
  void setLoaded(std::int16_t sets) override { told.push_back(sets); }
  std::vector<std::int16_t> told;
};

class Selection : public DbReaderTest {
 protected:
  // A database of n persons.
  void makePersons(int n) {
    data.persons.clear();
    data.index.clear();
    for (int id = 1; id <= n; ++id)
      data.persons.push_back({.id = static_cast<std::int16_t>(id), .surname = "Fenwick"});
  }
  // Writes the database with a SELECT work file made with `options`.
  void writeWithSelect(const testdb::SelectOptions& options) {
    writeAll();
    write(testdb::kSelectFile, testdb::selectFileBytes(data, options));
    ASSERT_TRUE(take(FileRole::name));
  }
  // Reads the SELECT work file and takes the selection; its table as read.
  std::vector<std::int16_t> readAndTake() {
    Result<db::Selection> selection = readSelection(files, testdb::kSelectFile, database, &sets);
    EXPECT_TRUE(selection) << static_cast<int>(selection.fault().kind);
    if (!selection) return {};
    std::vector<std::int16_t> table = selection->table;
    database.take(std::move(*selection));
    return table;
  }
  std::vector<int> selectedIds() const {
    std::vector<int> ids;
    for (int id = -1; id <= database.personCount + 2; ++id)
      if (isSelected(database, id)) ids.push_back(id);
    return ids;
  }

  SetsTold sets;
};

TEST_F(Selection, FlagRecordsBeginAfterTheOffsetRecords) {
  makePersons(3);
  data.selected = {2};
  testdb::SelectOptions options;
  options.flagRecordOffset = 3;
  writeWithSelect(options);
  // Records 2 to 4 are skipped, whatever they hold.
  ASSERT_TRUE(testdb::patchFile(dir / testdb::kSelectFile, kSelectRecordLength,
                                Bytes(3 * kSelectRecordLength, 0xFF)));
  readAndTake();
  EXPECT_EQ(selectedIds(), (std::vector<int>{2}));
  EXPECT_EQ(testdb::readFile(dir / testdb::kSelectFile).size(), 5u * kSelectRecordLength);
}

TEST_F(Selection, AnyFlagByteButZeroSelects) {
  makePersons(4);
  testdb::SelectOptions options;
  options.flags = Bytes{' ', 0, 0xFF, 1};
  writeWithSelect(options);
  EXPECT_EQ(readAndTake(), (std::vector<std::int16_t>{0, 1, 0, 1, 1, 0}));
  EXPECT_EQ(selectedIds(), (std::vector<int>{1, 3, 4}));
}

TEST_F(Selection, CountsComeFromTheHeaderNotTheFlags) {
  makePersons(5);
  data.selected = {1, 2, 3};
  testdb::SelectOptions options;
  options.selectedCount1 = 7;
  options.selectedCount2 = 5;
  writeWithSelect(options);
  readAndTake();
  EXPECT_EQ(database.selectedCount, 12);
  EXPECT_EQ(database.totalCount, 5);
  EXPECT_EQ(selectedIds(), (std::vector<int>{1, 2, 3}));
}

// Flags the file does not hold read as zero bytes: those persons are not
// selected, and every set is still counted.
TEST_F(Selection, AShortFileLeavesTheRestUnselected) {
  makePersons(250);
  data.selected = {5, 100, 101, 250};
  testdb::SelectOptions options;
  options.flagRecords = 1;
  writeWithSelect(options);
  readAndTake();
  EXPECT_EQ(selectedIds(), (std::vector<int>{5, 100}));
  EXPECT_EQ(sets.told, (std::vector<std::int16_t>{1, 2, 3}));
}

TEST_F(Selection, TheWorkFileIsClosedOnSuccess) {
  writeWithSelect({});
  const std::size_t open = files.openCount();
  readAndTake();
  EXPECT_EQ(files.openCount(), open);
  EXPECT_EQ(selectedIds(), (std::vector<int>{1, 3}));
}

TEST_F(Selection, IsSelectedOutsideOneToNIsFalse) {
  writeAll();
  ASSERT_TRUE(take(FileRole::name));
  Result<db::Selection> all = selectAll(database);
  ASSERT_TRUE(all);
  database.take(std::move(*all));
  for (std::int32_t id : {0, -1, 4, 32767, -32768, 70000}) EXPECT_FALSE(isSelected(database, id));
  // A table smaller than N (given back after a run) never reads past its end.
  database.selectionTable.assign(3, 1);
  EXPECT_TRUE(isSelected(database, 2));
  EXPECT_FALSE(isSelected(database, 3));
}

}  // namespace
}  // namespace vestrope::db
