#include <new>
#include <optional>

#include "db/database.h"
#include "db/file_access.h"
#include "shell/colours.h"
#include "shell/screen_means.h"

namespace vestrope::db {

std::optional<std::size_t> miscTableSize(std::int16_t recordCount) {
  // Entries 0 to recordCount + 1; the last index must itself be a 2-byte
  // integer, and -1 is the smallest count that leaves entry 0.
  if (recordCount < -1 || recordCount == 32767) return std::nullopt;
  return static_cast<std::size_t>(recordCount + 2);
}

bool openMiscFile(Context& ctx, Database& db) {
  db.miscFile = nullptr;
  setRole(ctx, roleNormal);
  const std::string name = heldFileName(ctx, slot::kMisc);

  platform::RecordFile* file = nullptr;
  std::vector<std::uint8_t> header;
  if (ctx.files.probe(name) == platform::FileError::none)
    file = ctx.files.openRecords(name, kMiscRecordLength);
  if (file == nullptr || !file->read(1, header)) {
    showAndWait(ctx, 22, "Unable to open file " + name + "...");
    return false;
  }
  if (header[0] != 'M') {
    showAndWait(ctx, 30, "Invalid MISC File...");
    clearStatusLine(ctx);
    return false;
  }
  if (!sameDatabase(header, 5, db.databaseId)) {
    showAndWait(ctx, 25, "Unmatched NAME & MISC Files...");
    return false;
  }
  db.miscRecordCount = wordAt(header, 3);

  std::optional<std::size_t> size = miscTableSize(db.miscRecordCount);
  bool built = false;
  ctx.miscRecordTable.clear();
  ctx.miscRecordTable.shrink_to_fit();
  if (size) {
    try {
      ctx.miscRecordTable.assign(*size, 0);
      built = true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  if (!built) {
    showAndWait(ctx, 21, "Insufficient Memory to Build Table...");
    try {
      ctx.miscRecordTable.assign(3, 0);
    } catch (const std::bad_alloc&) {
    }
    return false;
  }
  db.miscFile = file;
  return true;
}

ReadResult<MarriageRecord> readMarriage(Database& db, std::int16_t miscRef) {
  RecordRead read = readItem(db.miscFile, miscRef, db.buffer);
  return {read.ok, read.present, parseMarriage(db.buffer)};
}

ReadResult<PlaceRecord> readPlace(Database& db, std::int16_t miscRef) {
  RecordRead read = readItem(db.miscFile, miscRef, db.buffer);
  return {read.ok, read.present, parsePlace(db.buffer)};
}

}  // namespace vestrope::db
