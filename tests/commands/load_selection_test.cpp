/*
 * Checks how `loadSelection` fills the selection table, either by numbering the persons or from
 * the flags in the SELECT work file, and what it shows on row 25. A test adjusts the fixture's
 * data, writes the files, opens them with `openNameFile` and fills row 25 with dots, so a row
 * still dotted means that no message came.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "commands/db_fixture.h"
#include "db/database.h"

namespace vestrope::commands {
namespace {

using testdb::Bytes;

class LoadSelection : public DbTest {
 protected:
  // The messages contain the time, so the clock is set to 09:08:07.
  LoadSelection() { machine.setNow({1996, 3, 4, 9, 8, 7}); }

  // A database of n persons whose SELECT work file is made with `options`.
  void makePersons(int n) {
    data.persons.clear();
    data.index.clear();
    for (int id = 1; id <= n; ++id)
      data.persons.push_back({.id = static_cast<std::int16_t>(id), .surname = "Fenwick"});
  }
  // `data` must be complete before this call. The SELECT file is written after `writeAll` so that
  // the one made with `options` stands, and the row history is cleared last so that it starts with
  // the load.
  void openWithSelect(const testdb::SelectOptions& options) {
    writeAll();
    write(testdb::kSelectFile, testdb::selectFileBytes(data, options));
    ASSERT_TRUE(openNameFile(ctx, database));
    dotRow25();
    machine.rowHistory.clear();
  }
  // The ids run past both ends, from -1 to two above the count, to show that numbers without a
  // person read as not selected.
  std::vector<int> selectedIds() const {
    std::vector<int> ids;
    for (int id = -1; id <= database.personCount + 2; ++id)
      if (db::isSelected(database, id)) ids.push_back(id);
    return ids;
  }
};

TEST_F(LoadSelection, AllRecordsNumbersEveryPersonWithoutAFile) {
  writeAll();
  std::filesystem::remove(dir / testdb::kSelectFile);
  ASSERT_TRUE(openNameFile(ctx, database));
  dotRow25();
  const std::size_t open = ctx.files.openCount();
  ASSERT_TRUE(loadSelection(ctx, database, true));
  // Person i has entry i. The table is two longer than the count, with a 0 at either end.
  EXPECT_EQ(ctx.selectionTable, (std::vector<std::int16_t>{0, 1, 2, 3, 0}));
  EXPECT_EQ(database.selectedCount, 3);
  EXPECT_EQ(database.totalCount, 3);
  EXPECT_EQ(selectedIds(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(row25(), std::string(80, '.'));
  EXPECT_EQ(ctx.files.openCount(), open);
}

TEST_F(LoadSelection, NoPersonsEndsWithoutAMessage) {
  for (std::int16_t count : std::initializer_list<std::int16_t>{0, -1, -32768}) {
    data.personCount = count;
    writeAll();
    db::Database db;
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
TEST_F(LoadSelection, OneSetMessagePerFlagRecordUsed) {
  for (std::int16_t n : std::initializer_list<std::int16_t>{100, 101}) {
    SCOPED_TRACE(n);
    makePersons(n);
    // With n = 100 the list names person 100 twice, which must still give one selected id.
    data.selected = {1, 100, n};
    testdb::SelectOptions options;
    options.flagRecords = 3;  // a record more than needed, all flags set
    openWithSelect(options);
    std::vector<std::uint8_t> all(101, 1);
    // Sets the flags of the last of the three records. Reading it would add a set message that is
    // not expected.
    ASSERT_TRUE(testdb::patchFile(dir / testdb::kSelectFile, 3 * db::kSelectRecordLength, all));

    ASSERT_TRUE(loadSelection(ctx, database, false));
    std::vector<std::string> expected = {statusRow(23, "Loading Selection Table at 09:08:07"),
                                         statusRow(22, "Selection Set # 1 Loaded at 09:08:07")};
    if (n == 101) expected.push_back(statusRow(22, "Selection Set # 2 Loaded at 09:08:07"));
    std::vector<std::string> shown = machine.rowHistory;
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

}  // namespace
}  // namespace vestrope::commands
