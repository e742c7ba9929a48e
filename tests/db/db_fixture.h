#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "db/database.h"
#include "platform/machine/screen.h"
#include "platform/os/file_table.h"
#include "support/db_builder.h"

namespace vestrope::db {

// A small valid database (three persons, an index, two selected) in a
// fresh directory; the tests change `data` and write it.
class DatabaseFiles : public ::testing::Test {
 protected:
  DatabaseFiles() {
    data.persons = {{.id = 1, .surname = "Ashdown", .givenNames = "Walter"},
                    {.id = 2, .surname = "Ashdown", .givenNames = "Mary", .sex = 'F'},
                    {.id = 3, .surname = "Ashdown", .givenNames = "Ruth", .sex = 'F'}};
    data.index = {2, 1, 3};
    data.selected = {1, 3};
  }

  void writeAll(std::int16_t layoutVersion = 1) {
    ASSERT_TRUE(testdb::writeDatabase(dir.path(), data, layoutVersion));
  }
  void write(const char* name, const testdb::Bytes& bytes) {
    ASSERT_TRUE(testdb::writeFile(dir / name, bytes));
  }

  testdb::TempDir dir;
  testdb::TestDatabase data;
  Database database;
};

// The same database read as the db layer reads it: each file opened under
// its test name in a file table on the directory and taken into a Database.
class DbReaderTest : public DatabaseFiles {
 protected:
  // Opens the file of `role` (not the SELECT file, which is read) under its
  // test name and takes it into `db`.
  ::testing::AssertionResult take(FileRole role, Database& db) {
    switch (role) {
      case FileRole::name:
        return took(db, openName(files, testdb::kNameFile));
      case FileRole::address:
        return took(db, openAddress(files, testdb::kAddressFile, db));
      case FileRole::misc:
        return took(db, openMisc(files, testdb::kMiscFile, db));
      case FileRole::index:
        return took(db, openIndex(files, testdb::kIndexFile, db));
      case FileRole::select:
        break;
    }
    return ::testing::AssertionFailure() << "the SELECT file is read, not taken";
  }
  ::testing::AssertionResult take(FileRole role) { return take(role, database); }

  platform::Screen screen;
  platform::FileTable files{screen, platform::defaultDevices(), dir.path()};

 private:
  template <class File>
  static ::testing::AssertionResult took(Database& db, Result<File> file) {
    if (!file)
      return ::testing::AssertionFailure() << "fault kind " << static_cast<int>(file.fault().kind);
    db.take(*file);
    return ::testing::AssertionSuccess();
  }
};

}  // namespace vestrope::db
