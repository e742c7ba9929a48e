#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "shell/context.h"

namespace vestrope::db {

// Whether a record read by number could be read, and whether the file holds it.
struct RecordRead {
  bool ok = true;
  bool present = false;
};

// Whether the file holds the item with number `itemNumber` (record
// itemNumber + 1): numbers of 0 or less and records past the end name none.
bool holdsItem(const platform::RecordFile& file, std::int64_t itemNumber);

// Reads the item with number `itemNumber` (stored in record itemNumber + 1)
// into `buffer`, which always ends up one full record long. An item number
// of 0 or less names no record; a record past the end of the file is not
// present. In both cases the buffer holds zero bytes and nothing is read.
RecordRead readItem(platform::RecordFile* file, std::int64_t itemNumber,
                    std::vector<std::uint8_t>& buffer);

// The file name of a fileNames slot exactly as held, padding included.
std::string heldFileName(const Context& ctx, int slot);

// An opener's message on row 25, then the wait for one key (the key is
// read and discarded).
void showAndWait(Context& ctx, int column, std::string_view text);

// The six identity bytes of a companion header at `offset`, compared raw.
bool sameDatabase(const std::vector<std::uint8_t>& header, std::size_t offset,
                  const std::array<std::uint8_t, 6>& databaseId);

}  // namespace vestrope::db
