#pragma once

// The family of the export tests, and a database of the tests opened for
// the export core.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"
#include "export/export_run.h"
#include "platform/machine/screen.h"
#include "platform/os/file_table.h"
#include "support/db_builder.h"
#include "support/test_files.h"

namespace vestrope::support {

// A family with one case of each naming and couple rule.
inline testdb::TestDatabase family() {
  using testdb::TestAddress;
  using testdb::TestMarriage;
  using testdb::TestPerson;
  testdb::TestDatabase d;
  auto person = [&d](std::int16_t id, std::string given, std::string surname,
                     char sex) -> TestPerson& {
    return testdb::addPerson(d, id, std::move(given), std::move(surname), sex);
  };
  auto marriage = [&d](std::int16_t ref, std::int16_t a, std::int16_t b) -> TestMarriage& {
    TestMarriage m;
    m.ref = ref;
    m.partner1Id = a;
    m.partner2Id = b;
    d.marriages.push_back(m);
    return d.marriages.back();
  };
  auto address = [&d](std::int16_t ref, db::StoredDate date, std::int16_t area,
                      std::int16_t exchange, std::int16_t line, std::string phoneText,
                      std::array<std::string, 6> parts) {
    TestAddress a;
    a.ref = ref;
    a.date = date;
    a.phoneArea = area;
    a.phoneExchange = exchange;
    a.phoneLine = line;
    a.phoneText = std::move(phoneText);
    a.parts = std::move(parts);
    d.addresses.push_back(a);
  };

  {
    TestPerson& john = person(1, "John", "Smith", 'M');
    john.parent1Id = 20;
    john.parent2Id = 21;
    john.marriageRef = 1;
    john.addressRef = 1;
    john.birth = {1850, 312};
    john.death = {1920, 1231};
    john.placesRef = 40;
  }
  {
    TestPerson& mary = person(2, "Mary", "Jones", 'F');
    mary.marriageRef = 1;
    mary.birth = {1855, 101};
    mary.placesRef = 41;
  }
  {
    TestMarriage& m = marriage(1, 1, 2);
    m.coupleAddressRef = 2;
    m.date = {1875, 615};
    m.marriagePlaceRef = 42;
  }
  person(3, "Ann", "Brown", 'F').birth = {1900, 0};
  {
    TestPerson& kate = person(4, "Kate", "Green", 'F');
    kate.keepsOwnSurname = true;
    kate.marriageRef = 2;
  }
  {
    TestPerson& paul = person(5, "Paul", "White", 'M');
    paul.marriageRef = 2;
    paul.addressRef = 3;
  }
  marriage(2, 5, 4).coupleAddressRef = 4;
  person(6, "Bob", "Black", 'M').marriageRef = 3;
  {
    TestPerson& eve = person(7, "Eve", "Grey", 'F');
    eve.marriageRef = 3;
    eve.addressRef = 6;
  }
  marriage(3, 6, 7).status = "Divorced";
  // Tom's most recent marriage is his second; his first wife still names him.
  person(8, "Tom", "Stone", 'M').marriageRef = 5;
  person(9, "Lisa", "Stone", 'F').marriageRef = 4;
  person(10, "Jane", "Stone", 'F').marriageRef = 5;
  marriage(4, 8, 9);
  marriage(5, 8, 10);
  person(11, "Sam", "Gold", 'M').marriageRef = 6;
  person(12, "Sue", "Silver", 'F').marriageRef = 6;
  marriage(6, 11, 12).coupleAddressRef = 5;
  person(13, "Alex", "Kay", 'X');
  person(14, "Lee", "Park", 'M').marriageRef = 7;
  person(15, "Sam", "Park", 'M').marriageRef = 7;
  marriage(7, 14, 15);
  person(16, "Ida", "Fox", 'F').marriageRef = 8;
  person(17, "Una", "Fox", 'F').marriageRef = 8;
  marriage(8, 16, 17);
  person(18, " Ria", "Van  Dyke", 'F');
  person(19, "Al", "  Hidden", 'M');
  // References past the end of their files, and a negative one.
  {
    TestPerson& lost = person(20, "Meg", "Lost", 'F');
    lost.marriageRef = 500;
    lost.addressRef = 900;
    lost.placesRef = 600;
  }
  person(21, "Nan", "Neg", 'F').marriageRef = -3;
  {
    TestPerson& widow = person(22, "Ona", "Far", 'F');
    widow.marriageRef = 9;
  }
  marriage(9, 22, 3000).coupleAddressRef = 800;

  d.places.push_back({40, "Boston", " Salem"});
  d.places.push_back({41, "Dover", ""});
  d.places.push_back({42, "Chicago", "not read"});

  address(1, {1990, 101}, 555, 123, 4567, "(555) 123-4567",
          {"1 Own Road", "Smallville", "KS", "US", "66002", "Own county"});
  address(2, {1990, 101}, 555, 987, 6543, "(555) 987-6543",
          {"12 High Street", "Springfield", "Illinois", "USA", "62701", "Sangamon"});
  address(3, {1999, 101}, 212, 555, 1, "212 555 0001",
          {"99 Park Ave", "New York", "NY", "US", "10001", "Manhattan"});
  address(4, {1998, 101}, 0, 555, 12, "", {"7 Elm Court", "Dover", "DE", "US", "19901", ""});
  address(5, {1980, 0}, 1, 2, 3, "1 2 3", {"Farm Lane", "Ames", "IA", "US", "50010", "Story"});
  address(6, {1985, 0}, 0, 0, 0, "", {"3 Side St", "Salem", "MA", "US", "01970", "Essex"});
  return d;
}

// A sink that keeps the lines in a string; with failAfter set, the write
// of line failAfter + 1 fails with `err`.
class StringSink : public exporting::LineSink {
 public:
  std::string bytes;
  std::optional<int> failAfter;
  int err = 0;
  bool finished = false;

  platform::WriteStatus write(std::string_view line) override {
    if (failAfter && lines_ == *failAfter) return platform::WriteStatus::failed(err);
    ++lines_;
    bytes.append(line);
    return platform::WriteStatus::done();
  }
  platform::WriteStatus finish() override {
    finished = true;
    return platform::WriteStatus::done();
  }

 private:
  int lines_ = 0;
};

// Database files on disk, opened through the database layer alone: no
// screen, no keys.
struct ExportDb {
  testdb::TempDir dir;
  platform::Screen screen;
  platform::FileTable files{screen, platform::defaultDevices(), dir.path()};
  db::Database db;

  // Writes the files of `data` (layout 0 or 1 of the ADDRESS file).
  void write(const testdb::TestDatabase& data, std::int16_t layoutVersion) {
    ASSERT_TRUE(testdb::writeDatabase(dir.path(), data, layoutVersion));
  }
  // Opens NAME, ADDRESS (by `addressFile`) and MISC, and takes every
  // person or the saved selection.
  void open(bool allRecords = true, const char* addressFile = testdb::kAddressFile) {
    files.closeAll();
    db = db::Database{};
    auto name = db::openName(files, testdb::kNameFile);
    ASSERT_TRUE(name) << name.fault().file;
    db.take(*name);
    auto address = db::openAddress(files, addressFile, db);
    ASSERT_TRUE(address);
    db.take(*address);
    auto misc = db::openMisc(files, testdb::kMiscFile, db);
    ASSERT_TRUE(misc);
    db.take(*misc);
    auto selection =
        allRecords ? db::selectAll(db) : db::readSelection(files, testdb::kSelectFile, db);
    ASSERT_TRUE(selection);
    db.take(std::move(*selection));
  }
  // Takes the INDEX file, positioned at its first entry.
  void openIndex() {
    auto index = db::openIndex(files, testdb::kIndexFile, db);
    ASSERT_TRUE(index);
    db.take(*index);
  }
};

}  // namespace vestrope::support
