#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "platform/os/file_table.h"

namespace vestrope::db {

// How each file of the database is opened and checked.
struct FileSpec {
  std::string_view role;  // the file's name in faults: "NAME", "ADDRESS", ...
  int recordLength;       // the length record 1 is read with
  std::uint8_t typeLetter;
  // The code byte 1 must hold, or -1 where byte 1 is not a format code.
  int formatCode;
  // Where the database identity lies in the header; the NAME file holds
  // the original that every other file's copy is compared with.
  std::size_t idOffset;
  // Where the header's count word lies, and whether it must equal the
  // NAME file's personCount, byte for byte.
  std::size_t countOffset;
  bool countIsPersonCount;
};

const FileSpec& specOf(FileRole role);

// A file opened for record access with its header record read.
struct OpenedFile {
  platform::RecordFile* file = nullptr;
  std::vector<std::uint8_t> header;
};

// Opens the file once, never creating it, and reads record 1 with the
// role's record length.
Result<OpenedFile> openHeader(platform::FileTable& files, FileRole role, std::string_view name);
// Re-reads record 1 after the record length changed.
Result<OpenedFile> rereadHeader(platform::FileTable& files, FileRole role, std::string_view name,
                                OpenedFile opened);
// The type, then the identity, then the person count, as the role has
// them; the first that fails is the fault. On a fault the file is closed.
std::optional<Fault> checkHeader(platform::FileTable& files, FileRole role, std::string_view name,
                                 const OpenedFile& opened, const Database& db);

Fault faultOf(FileRole role, std::string_view name, FaultKind kind, int err = 0);

// Whether the record read by number could be read, and whether the file holds it.
struct RecordRead {
  bool ok = true;
  bool present = false;
};

// Whether the file holds the item with number `itemNumber` (record
// itemNumber + 1): numbers of 0 or less and records past the end name none.
bool holdsItem(const platform::RecordFile& file, std::int64_t itemNumber);

// Views the item with number `itemNumber` (stored in record itemNumber + 1)
// in the file (see RecordFile::view). An item number of 0 or less names no
// record; a record past the end of the file is not present. In both cases
// `bytes` is one full record of zero bytes and nothing is read.
RecordRead viewItem(platform::RecordFile* file, std::int64_t itemNumber,
                    std::span<const std::uint8_t>& bytes);

// The six identity bytes of a companion header at `offset`, compared raw.
bool sameDatabase(const std::vector<std::uint8_t>& header, std::size_t offset,
                  const DatabaseId& databaseId);

}  // namespace vestrope::db
