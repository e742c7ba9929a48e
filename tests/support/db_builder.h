#pragma once

// The tests' names for the product's database writer (db/db_writer.h),
// and what only tests need: damaging a written file, a directory of their
// own.

#include <cstddef>
#include <filesystem>

#include "db/db_writer.h"
#include "support/test_files.h"

namespace vestrope::testdb {

using namespace vestrope::dbwrite;

using TestPerson = dbwrite::Person;
using TestMarriage = dbwrite::Marriage;
using TestPlace = dbwrite::Place;
using TestAddress = dbwrite::Address;
using TestDatabase = dbwrite::Contents;
inline constexpr DatabaseId kTestDatabaseId = dbwrite::kDefaultDatabaseId;

using support::readFile;
using support::TempDir;

// Overwrites bytes of an existing file from `offset` on (growing it with
// zero bytes when needed), or cuts the file to `size` bytes.
bool patchFile(const std::filesystem::path& path, std::size_t offset, const Bytes& bytes);
bool truncateFile(const std::filesystem::path& path, std::size_t size);

}  // namespace vestrope::testdb
