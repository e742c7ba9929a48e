/*
 * Builds the table that tells which persons are selected, either everybody or those flagged in a
 * selection file, and answers isSelected from it. The table is indexed by person ID, with entry 0
 * and the entry after the last person left at 0. Both ways of making it need db.personCount, so
 * the NAME file must have been taken first, and a Selection takes effect through Database::take.
 */
#include <new>

#include "db/database.h"
#include "db/file_access.h"

namespace vestrope::db {

namespace {

constexpr int kFlagsPerRecord = 100;

// Entries 0 to count + 1, all zero; the table is at most 32769 entries.
bool makeTable(Selection& selection, std::int32_t count) {
  try {
    selection.table.assign(static_cast<std::size_t>(count) + 2, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

Fault noPersons(FileRole role, std::string_view name) {
  return faultOf(role, name, FaultKind::noRecords);
}

}  // namespace

Result<Selection> selectAll(const Database& db) {
  const std::int16_t n = db.personCount;
  // A negative count holds no persons any more than 0 does.
  if (n <= 0) return noPersons(FileRole::name, {});
  Selection selection;
  if (!makeTable(selection, n)) return faultOf(FileRole::name, {}, FaultKind::noMemory);
  // The counter is wider than n so that it can pass 32767 and end the loop.
  for (std::int32_t i = 1; i <= n; ++i)
    selection.table[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
  selection.selectedCount = n;
  selection.totalCount = n;
  return selection;
}

Result<Selection> readSelection(platform::FileTable& files, std::string_view name,
                                const Database& db, SelectionProgress* progress) {
  if (db.personCount <= 0) return noPersons(FileRole::select, name);
  SelectionProgress quiet;
  if (progress == nullptr) progress = &quiet;

  Result<OpenedFile> opened = openHeader(files, FileRole::select, name);
  if (!opened) return opened.fault();
  if (std::optional<Fault> fault = checkHeader(files, FileRole::select, name, *opened, db))
    return *fault;
  platform::RecordFile* file = opened->file;
  // The header's buffer is used again for the flag records, so each header field must be read
  // before the first readFlags call.
  std::vector<std::uint8_t>& record = opened->header;

  // The header's count is the NAME file's, which is above 0: there is
  // always at least one flag record to read.
  const std::int16_t total = wordAt(record, 13);
  // Byte 12 moves the start of the flags: 0 puts them at record 2, 3 at record 5.
  const std::int64_t firstFlagRecord = std::int64_t{record[12]} + 2;
  Selection selection;
  selection.totalCount = total;
  // This count comes from the header and not from the flags, so it stays the same when loading is
  // cut short.
  selection.selectedCount = std::int32_t{wordAt(record, 15)} + wordAt(record, 19);

  progress->loadingTable();
  if (!makeTable(selection, total)) {
    files.close(file);
    return faultOf(FileRole::select, name, FaultKind::noMemory);
  }

  auto readFlags = [&](std::int64_t fileRecord) {
    if (file->read(fileRecord, record)) return true;
    // A failed read does not drop the selection: the persons loaded so far stay, and the rest
    // remain 0.
    selection.cutShort = faultOf(FileRole::select, name, FaultKind::readError, file->lastErrno());
    return false;
  };
  std::int64_t fileRecord = firstFlagRecord;
  if (readFlags(fileRecord)) {
    std::int16_t sets = 0;
    for (std::int32_t p = 1; p <= total; ++p) {
      const auto byte = static_cast<std::size_t>((p - 1) % kFlagsPerRecord);
      selection.table[static_cast<std::size_t>(p)] = record[byte] != 0 ? 1 : 0;
      // The last person is tested before the end of the record, so a total of 200 reads two flag
      // records and does not ask for a third.
      if (p == total) {
        progress->setLoaded(++sets);
        break;
      }
      if (byte == kFlagsPerRecord - 1) {
        if (!readFlags(++fileRecord)) break;
        progress->setLoaded(++sets);
      }
    }
  }
  files.close(file);
  return selection;
}

void Database::take(Selection&& selection) {
  // cutShort does not pass into the database; a caller that needs it must read it from the
  // selection.
  selectionTable = std::move(selection.table);
  selectedCount = selection.selectedCount;
  totalCount = selection.totalCount;
}

bool isSelected(const Database& db, std::int32_t personId) {
  if (personId < 1 || personId > db.personCount) return false;
  const auto index = static_cast<std::size_t>(personId);
  // The size test covers a table that is empty or shorter than the person count; persons beyond it
  // are not selected.
  return index < db.selectionTable.size() && db.selectionTable[index] > 0;
}

}  // namespace vestrope::db
