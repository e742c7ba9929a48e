#pragma once

// The tests' names for the product's database writer (db/db_writer.h),
// and what only tests need: damaging a written file, a directory of their
// own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "db/db_writer.h"
#include "support/test_files.h"

namespace vestrope::testdb {

using namespace vestrope::db::write;

using TestPerson = db::write::Person;
using TestMarriage = db::write::Marriage;
using TestPlace = db::write::Place;
using TestAddress = db::write::Address;
using TestDatabase = db::write::Contents;
inline constexpr DatabaseId kTestDatabaseId = db::write::kDefaultDatabaseId;

// A person of `d` with its id, names and sex; the rest is the caller's to
// set on the record given back (valid until the next person is added).
inline TestPerson& addPerson(TestDatabase& d, std::int16_t id, std::string given,
                             std::string surname, char sex) {
  TestPerson& p = d.persons.emplace_back();
  p.id = id;
  p.givenNames = std::move(given);
  p.surname = std::move(surname);
  p.sex = sex;
  return p;
}

using support::readFile;
using support::TempDir;

// Overwrites bytes of an existing file from `offset` on (growing it with
// zero bytes when needed), or cuts the file to `size` bytes.
bool patchFile(const std::filesystem::path& path, std::size_t offset, const Bytes& bytes);
bool truncateFile(const std::filesystem::path& path, std::size_t size);

}  // namespace vestrope::testdb
