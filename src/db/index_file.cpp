#include "db/database.h"
#include "db/file_access.h"
#include "shell/screen_means.h"

namespace vestrope::db {

std::int32_t indexHeaderSlots(int headerLength) {
  // round((L - 14) / 2) + 7 slots, which is L / 2 for an even L; an odd L
  // is rounded up, so that no entry starts inside the header. An L below 2
  // would give no slot at all: the header's own 14 bytes are kept out then.
  constexpr std::int32_t kFixedSlots = 7;
  if (headerLength < 2) return kFixedSlots;
  return static_cast<std::int32_t>((headerLength + 1) / 2);
}

bool openIndexFile(Context& ctx, Database& db) {
  db.indexFile = nullptr;
  const std::string name = heldFileName(ctx, slot::kIndex);

  platform::RecordFile* file = nullptr;
  std::vector<std::uint8_t> header;
  auto refuse = [&](int column, const std::string& text) {
    showAndWait(ctx, column, text);
    if (file != nullptr) ctx.files.close(file);
    return false;
  };
  if (ctx.files.probe(name) == platform::FileError::none)
    file = ctx.files.openRecords(name, kIndexHeaderLength);
  if (file == nullptr || !file->read(1, header))
    return refuse(23, "Unable to Open File " + name + "...");
  if (header[0] != 'X') return refuse(30, "Invalid INDEX File...");
  if (!sameDatabase(header, 2, db.databaseId)) return refuse(25, "Unmatched NAME & INDEX Files...");
  if (wordAt(header, 12) != db.personCount) return refuse(28, "Incomplete INDEX File...");

  db.useHusbandSurname = header[1] >= 128;
  db.headerSlots = indexHeaderSlots(header[1] & 0x7F);
  file->setRecordLength(kIndexEntryLength);
  db.nextIndexSlot = db.headerSlots + 1;
  db.indexFile = file;
  return true;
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
