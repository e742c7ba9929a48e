// The openers as values: no screen, no keys, only the file table.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/db_fixture.h"
#include "platform/machine/screen.h"
#include "platform/os/file_table.h"
#include "support/db_builder.h"

namespace vestrope::db {
namespace {

namespace fs = std::filesystem;
using testdb::Bytes;

// Calls the openers directly instead of through the `take` of DbReaderTest, so a test can look at
// each result or fault before the Database sees it. `dir` belongs to the base class, so the
// directory exists before the file table is built on it and is destroyed after it.
class Open : public DatabaseFiles {
 protected:
  // Puts the NAME header into `database`. The other openers are handed that Database and compare
  // their own identity or count with it, so a test has to call this before it uses any of them.
  void takeName() {
    auto name = openName(files, testdb::kNameFile);
    ASSERT_TRUE(name) << static_cast<int>(name.fault().kind);
    database.take(*name);
  }

  // Has to stay above `files`: members are built in the order they are declared, and the table is
  // given this screen.
  platform::Screen screen;
  platform::FileTable files{screen, platform::defaultDevices(), dir.path()};
};

// Opens one file of the database, NAME having been taken before the others.
Fault openFault(FileRole role, platform::FileTable& files, std::string_view name,
                const Database& db) {
  // The openers return results of different types, but their fault is one common type, which lets
  // a single parameterised test cover all five roles.
  switch (role) {
    case FileRole::name:
      return openName(files, name).fault();
    case FileRole::address:
      return openAddress(files, name, db).fault();
    case FileRole::misc:
      return openMisc(files, name, db).fault();
    case FileRole::index:
      return openIndex(files, name, db).fault();
    case FileRole::select:
      return readSelection(files, name, db).fault();
  }
  // Reached only by a value outside the enumerators; without it control would run off the end of a
  // function that returns a value.
  return {};
}

// One way to spoil one file, and the fault expected from it. `err` is 0 in the cases where the
// file opens and its contents are then refused.
struct FaultCase {
  // Becomes part of the test name, so it has to be unique and hold only letters, digits and
  // underscores.
  const char* label;
  FileRole role;
  const char* file;
  // Runs on the finished file, after the whole database has been written. Being a std::function it
  // takes plain functions, the closures of setBytes and a lambda written in place.
  std::function<void(const fs::path&)> damage;
  FaultKind kind;
  const char* roleName;
  int err;
};

// GoogleTest finds this overload by argument lookup; without it a failing case would be shown as a
// dump of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

// The closure captures by copy because it runs long after this call has returned: the cases are
// built when the suite is registered, the damage is done inside the test.
auto setBytes(std::size_t offset, Bytes bytes) {
  return [=](const fs::path& file) { ASSERT_TRUE(testdb::patchFile(file, offset, bytes)); };
}
void removeFile(const fs::path& file) { fs::remove(file); }
// Leaves something that exists under the name but cannot be opened as a file, which separates
// `cannotOpen` with EISDIR from `missing` with ENOENT.
void directoryInstead(const fs::path& file) {
  fs::remove(file);
  fs::create_directory(file);
}

class OpenFault : public Open, public ::testing::WithParamInterface<FaultCase> {};

// Each fault names the file by its role and by the name as it was given,
// with the errno where the system gave one; no file of the opener's is
// left open, and a missing file is never created.
TEST_P(OpenFault, SaysWhichFileAndWhatAndLeavesNothingOpen) {
  const FaultCase& c = GetParam();
  writeAll();
  // NAME is taken while the files are still whole, so only the file under test can cause the
  // fault. The NAME cases skip this, since there the opener of NAME is itself being tested.
  if (c.role != FileRole::name) takeName();
  const fs::path path = dir / c.file;
  c.damage(path);
  // Asked after the damage, so it is false for a removed file and true for a directory put in its
  // place; the last check then notices an opener that creates the file.
  const bool existed = fs::exists(path);
  // Counted after NAME was taken, so a NAME file that stays open belongs to the starting count and
  // is not mistaken for a leftover.
  const std::size_t openBefore = files.openCount();
  // The trailing spaces test two things: the opener still has to find the file on disk, or the
  // header cases would report it missing, and the fault has to give the name back with its
  // padding.
  const std::string heldName = std::string(c.file) + "   ";

  const Fault fault = openFault(c.role, files, heldName, database);

  EXPECT_EQ(fault.kind, c.kind);
  EXPECT_EQ(fault.role, c.roleName);
  EXPECT_EQ(fault.file, heldName);
  EXPECT_EQ(fault.err, c.err);
  EXPECT_EQ(files.openCount(), openBefore);
  EXPECT_EQ(fs::exists(path), existed);
}

// Without this the cases would be named by their position, and adding one in the middle would
// rename those after it.
std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) { return info.param.label; }

// Patched words are stored low byte first: 0xFE 0xFF at byte 3 of MISC is -2, and 0xFF 0x7F is
// 32767. The identity takes six bytes, in ADDRESS bytes 5 to 10, so the patch at byte 10 changes
// only its last one. A zero patched into an identity makes a difference only while kTestDatabaseId
// has another value in that place.
INSTANTIATE_TEST_SUITE_P(
    Faults, OpenFault,
    ::testing::Values(FaultCase{"NameMissing", FileRole::name, testdb::kNameFile, removeFile,
                                FaultKind::missing, "NAME", ENOENT},
                      FaultCase{"NameDirectory", FileRole::name, testdb::kNameFile,
                                directoryInstead, FaultKind::cannotOpen, "NAME", EISDIR},
                      FaultCase{"NameLowerCaseType", FileRole::name, testdb::kNameFile,
                                setBytes(0, {'n'}), FaultKind::wrongType, "NAME", 0},
                      FaultCase{"AddressMissing", FileRole::address, testdb::kAddressFile,
                                removeFile, FaultKind::missing, "ADDRESS", ENOENT},
                      FaultCase{"AddressTypeUnderLayout2", FileRole::address, testdb::kAddressFile,
                                setBytes(0, {'Z', 0x41, 0x41}), FaultKind::wrongType, "ADDRESS", 0},
                      FaultCase{"AddressOtherDatabase", FileRole::address, testdb::kAddressFile,
                                setBytes(10, {0}), FaultKind::otherDatabase, "ADDRESS", 0},
                      FaultCase{"MiscType", FileRole::misc, testdb::kMiscFile, setBytes(0, {'m'}),
                                FaultKind::wrongType, "MISC", 0},
                      FaultCase{"MiscOtherDatabase", FileRole::misc, testdb::kMiscFile,
                                setBytes(5, {0}), FaultKind::otherDatabase, "MISC", 0},
                      FaultCase{"MiscCountBelowMinus1", FileRole::misc, testdb::kMiscFile,
                                setBytes(3, {0xFE, 0xFF}), FaultKind::badHeader, "MISC", 0},
                      FaultCase{"MiscCount32767", FileRole::misc, testdb::kMiscFile,
                                setBytes(3, {0xFF, 0x7F}), FaultKind::badHeader, "MISC", 0},
                      FaultCase{"IndexMissing", FileRole::index, testdb::kIndexFile, removeFile,
                                FaultKind::missing, "INDEX", ENOENT},
                      FaultCase{"IndexType", FileRole::index, testdb::kIndexFile,
                                setBytes(0, {'x'}), FaultKind::wrongType, "INDEX", 0},
                      // The type comes first, then the identity, then the count.
                      FaultCase{"IndexTypeBeforeIdentity", FileRole::index, testdb::kIndexFile,
                                setBytes(0, {'Y', 28, 0}), FaultKind::wrongType, "INDEX", 0},
                      FaultCase{"IndexIdentityBeforeCount", FileRole::index, testdb::kIndexFile,
                                [](const fs::path& file) {
                                  // Both the identity and the count are spoiled, so the expected
                                  // `otherDatabase` shows which of them is compared first.
                                  ASSERT_TRUE(testdb::patchFile(file, 2, {0}));
                                  // The count becomes 9 against the 3 persons of NAME, which alone
                                  // would give `badHeader`.
                                  ASSERT_TRUE(testdb::patchFile(file, 12, {9, 0}));
                                },
                                FaultKind::otherDatabase, "INDEX", 0},
                      FaultCase{"IndexOtherCount", FileRole::index, testdb::kIndexFile,
                                setBytes(12, {2, 0}), FaultKind::badHeader, "INDEX", 0},
                      FaultCase{"SelectMissing", FileRole::select, testdb::kSelectFile, removeFile,
                                FaultKind::missing, "SELECT", ENOENT},
                      FaultCase{"SelectFormatCode", FileRole::select, testdb::kSelectFile,
                                setBytes(1, {4}), FaultKind::wrongType, "SELECT", 0},
                      FaultCase{"SelectOtherDatabase", FileRole::select, testdb::kSelectFile,
                                setBytes(4, {0}), FaultKind::otherDatabase, "SELECT", 0},
                      // A selection made for another person count is of another database.
                      FaultCase{"SelectOtherCount", FileRole::select, testdb::kSelectFile,
                                setBytes(14, {1}), FaultKind::otherDatabase, "SELECT", 0}),
    caseName);

// The results stay in local variables to the end, so every opened file is still held when the open
// files are counted.
TEST_F(Open, EachOpenerGivesItsHeaderValuesAndKeepsOneFileOpen) {
  data.addressRecordCount = 40;
  data.miscRecordCount = 5;
  data.useHusbandSurname = true;
  writeAll(1);

  auto name = openName(files, testdb::kNameFile);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->personCount, 3);
  EXPECT_EQ(name->databaseId, testdb::kTestDatabaseId);
  EXPECT_EQ(name->file->recordLength(), kNameRecordLength);
  database.take(*name);

  auto address = openAddress(files, testdb::kAddressFile, database);
  ASSERT_TRUE(address);
  EXPECT_EQ(address->layoutVersion, 1);
  EXPECT_EQ(address->recordCount, 40);
  // Layout version 1 goes with the second record length; only a version word of 0 selects the
  // other layout.
  EXPECT_EQ(address->file->recordLength(), kAddressRecordLength2);

  auto misc = openMisc(files, testdb::kMiscFile, database);
  ASSERT_TRUE(misc);
  EXPECT_EQ(misc->recordCount, 5);
  // Two entries more than the 5 records, all zero because no record has been read yet.
  EXPECT_EQ(misc->recordTable, std::vector<std::int16_t>(7, 0));

  auto index = openIndex(files, testdb::kIndexFile, database);
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->useHusbandSurname);
  // Counted in entries of two bytes, so 14 slots are a header of 28 bytes.
  EXPECT_EQ(index->headerSlots, 14);
  EXPECT_EQ(index->file->recordLength(), kIndexEntryLength);
  EXPECT_EQ(files.openCount(), 4u);

  database.take(*index);
  // The first entry read is 2, the head of the fixture's index, and not a word of the header.
  EXPECT_EQ(nextIndexEntry(database).record, 2);
}

TEST_F(Open, AllRecordsAndTheSavedSelectionAsValues) {
  writeAll();
  takeName();

  auto all = selectAll(database);
  ASSERT_TRUE(all);
  // The table is indexed by person id and has a zero slot at either end, so 3 persons need 5
  // slots. Here each person's slot holds the id itself; in the saved selection below it holds just
  // 1 or 0.
  EXPECT_EQ(all->table, (std::vector<std::int16_t>{0, 1, 2, 3, 0}));
  EXPECT_EQ(all->selectedCount, 3);
  EXPECT_EQ(all->totalCount, 3);

  // Unlike the other files, SELECT is read completely and closed again, so the count must be the
  // same afterwards.
  const std::size_t open = files.openCount();
  auto saved = readSelection(files, testdb::kSelectFile, database);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->table, (std::vector<std::int16_t>{0, 1, 0, 1, 0}));
  EXPECT_EQ(saved->selectedCount, 2);
  EXPECT_FALSE(saved->cutShort);
  EXPECT_EQ(files.openCount(), open);

  database.take(std::move(*saved));
  EXPECT_TRUE(isSelected(database, 1));
  EXPECT_FALSE(isSelected(database, 2));
  EXPECT_TRUE(isSelected(database, 3));
}

TEST_F(Open, NoPersonsIsAFaultOfItsOwnBeforeAnyFileIsOpened) {
  // A negative count is no fault to the NAME opener, so `takeName` succeeds and the refusal is
  // left to the selection functions.
  data.personCount = -1;
  writeAll();
  takeName();
  // Makes the order visible: if the file were tried first, the fault would be `missing` and not
  // `noRecords`.
  fs::remove(dir / testdb::kSelectFile);
  EXPECT_EQ(selectAll(database).fault().kind, FaultKind::noRecords);
  EXPECT_EQ(readSelection(files, testdb::kSelectFile, database).fault().kind, FaultKind::noRecords);
}

// One call before the table is made, then one per flag record taken.
TEST_F(Open, SelectionProgressIsToldOfEachFlagRecord) {
  // Puts both callbacks into one list, with 0 standing for `loadingTable`, so that their order is
  // checked as well as their number.
  struct Recorder : SelectionProgress {
    std::vector<int> calls;
    void loadingTable() override { calls.push_back(0); }
    void setLoaded(std::int16_t sets) override { calls.push_back(sets); }
  } recorder;
  data.persons.clear();
  data.index.clear();
  // Enough persons for the flags to fill more than one record; the calls expected below show
  // three.
  for (std::int16_t id = 1; id <= 201; ++id) data.persons.push_back({.id = id});
  data.selected = {1, 201};
  writeAll();
  takeName();
  auto selection = readSelection(files, testdb::kSelectFile, database, &recorder);
  ASSERT_TRUE(selection);
  EXPECT_EQ(recorder.calls, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(selection->table.size(), 203u);
  // The last person is selected and the one before is not, so a flag shifted by one place would
  // show.
  EXPECT_EQ(selection->table[201], 1);
  EXPECT_EQ(selection->table[200], 0);
}

}  // namespace
}  // namespace vestrope::db
