/*
 * Opens the MISC file, sizes a table of 16-bit entries from its header count, and reads marriages
 * and pairs of places from it by reference. openMisc gives back a MiscFile, and both read
 * functions depend on Database::take having put its handle into the database. The two kinds of
 * record share one file and one numbering, so the caller must know which view fits a reference.
 */
#include <new>
#include <optional>

#include "db/database.h"
#include "db/file_access.h"

namespace vestrope::db {

std::optional<std::size_t> miscTableSize(std::int16_t recordCount) {
  // Entries 0 to recordCount + 1; the last index must itself be a 2-byte
  // integer, and -1 is the smallest count that leaves entry 0.
  if (recordCount < -1 || recordCount == 32767) return std::nullopt;
  // The sum is made in int: 32766 gives 32768 entries with 32767 as the last index, and -1 gives
  // one.
  return static_cast<std::size_t>(recordCount + 2);
}

Result<MiscFile> openMisc(platform::FileTable& files, std::string_view name, const Database& db) {
  Result<OpenedFile> opened = openHeader(files, FileRole::misc, name);
  if (!opened) return opened.fault();
  if (std::optional<Fault> fault = checkHeader(files, FileRole::misc, name, *opened, db))
    return *fault;

  MiscFile result;
  result.file = opened->file;
  result.recordCount = wordAt(opened->header, 3);
  std::optional<std::size_t> size = miscTableSize(result.recordCount);
  std::optional<FaultKind> kind;
  if (!size) {
    kind = FaultKind::badHeader;
  } else {
    try {
      result.recordTable.assign(*size, 0);
    } catch (const std::bad_alloc&) {
      kind = FaultKind::noMemory;
    } catch (const std::length_error&) {
      kind = FaultKind::noMemory;
    }
  }
  // The file is open by now, so a bad count or a failed allocation must close it before the fault
  // goes back.
  if (kind) {
    files.close(result.file);
    return faultOf(FileRole::misc, name, *kind);
  }
  return result;
}

void Database::take(const MiscFile& misc) {
  // recordTable is not taken over; it stays with the MiscFile.
  miscFile = misc.file;
  miscRecordCount = misc.recordCount;
}

ReadResult<MarriageView> readMarriageView(Database& db, std::int16_t miscRef) {
  std::span<const std::uint8_t> bytes;
  RecordRead read = viewItem(db.miscFile, miscRef, bytes);
  return {read.ok, read.present, viewMarriage(bytes)};
}

ReadResult<PlaceView> readPlaceView(Database& db, std::int16_t miscRef) {
  std::span<const std::uint8_t> bytes;
  RecordRead read = viewItem(db.miscFile, miscRef, bytes);
  return {read.ok, read.present, viewPlace(bytes)};
}

}  // namespace vestrope::db
