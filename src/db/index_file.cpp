#include "db/database.h"
#include "db/file_access.h"

namespace vestrope::db {

std::int32_t indexHeaderSlots(int headerLength) {
  // round((L - 14) / 2) + 7 slots, which is L / 2 for an even L; an odd L
  // is rounded up, so that no entry starts inside the header. An L below 2
  // would give no slot at all: the header's own 14 bytes are kept out then.
  constexpr std::int32_t kFixedSlots = 7;
  if (headerLength < 2) return kFixedSlots;
  return static_cast<std::int32_t>((headerLength + 1) / 2);
}

Result<IndexFile> openIndex(platform::FileTable& files, std::string_view name, const Database& db) {
  Result<OpenedFile> opened = openHeader(files, FileRole::index, name);
  if (!opened) return opened.fault();
  if (std::optional<Fault> fault = checkHeader(files, FileRole::index, name, *opened, db))
    return *fault;
  const std::uint8_t lengthByte = opened->header[1];
  opened->file->setRecordLength(kIndexEntryLength);
  return IndexFile{opened->file, lengthByte >= 128, indexHeaderSlots(lengthByte & 0x7F)};
}

void Database::take(const IndexFile& index) {
  indexFile = index.file;
  useHusbandSurname = index.useHusbandSurname;
  headerSlots = index.headerSlots;
  nextIndexSlot = headerSlots + 1;
}

ReadResult<std::int16_t> nextIndexEntry(Database& db) {
  ReadResult<std::int16_t> result{false, false, 0};
  if (db.indexFile == nullptr) return result;
  std::int64_t slot = db.nextIndexSlot++;
  result.ok = true;
  if (slot < 1 || slot > db.indexFile->recordsPresent()) return result;
  result.ok = db.indexFile->read(slot, db.buffer);
  result.present = result.ok;
  result.record = wordAt(db.buffer, 0);
  return result;
}

}  // namespace vestrope::db
