#include <new>

#include "db/database.h"
#include "db/file_access.h"
#include "shell/colours.h"
#include "shell/number_text.h"
#include "shell/screen_means.h"

namespace vestrope::db {

namespace {

constexpr int kFlagsPerRecord = 100;

// Entries 0 to count + 1, all zero. The table is at most 32769 entries;
// should even that not be had, the export is refused with the message the
// other table uses rather than run over a table that is not there.
bool makeSelectionTable(Context& ctx, std::int32_t count) {
  try {
    ctx.selectionTable.assign(static_cast<std::size_t>(count) + 2, 0);
    return true;
  } catch (const std::bad_alloc&) {
    ctx.selectionTable.clear();
    ctx.selectionTable.shrink_to_fit();
    try {
      ctx.selectionTable.assign(3, 0);
    } catch (const std::bad_alloc&) {
    }
    showAndWait(ctx, 21, "Insufficient Memory to Build Table...");
    return false;
  }
}

void showSetLoaded(Context& ctx, std::int16_t sets) {
  showStatusMessage(ctx, 22, "Selection Set #" + printForm(sets) + "Loaded at " + timeOfDay(ctx));
}

}  // namespace

bool loadSelection(Context& ctx, Database& db, bool allRecords) {
  const std::int16_t n = db.personCount;
  // A negative count holds no persons any more than 0 does.
  if (n <= 0) return false;

  if (allRecords) {
    if (!makeSelectionTable(ctx, n)) return false;
    for (std::int32_t i = 1; i <= n; ++i)
      ctx.selectionTable[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    db.selectedCount = n;
    db.totalCount = n;
    return true;
  }

  setRole(ctx, roleNormal);
  const std::string name = heldFileName(ctx, slot::kSelect);
  platform::RecordFile* file = nullptr;
  auto finish = [&](bool result) {
    if (file != nullptr) ctx.files.close(file);
    return result;
  };
  auto unableToOpen = [&](bool result) {
    showAndWait(ctx, 25, "Unable to open file " + name + "...");
    clearStatusLine(ctx);
    return finish(result);
  };

  std::vector<std::uint8_t> record;
  if (ctx.files.probe(name) == platform::FileError::none)
    file = ctx.files.openRecords(name, kSelectRecordLength);
  if (file == nullptr || !file->read(1, record)) return unableToOpen(false);

  if (record[0] != 'W' || record[1] != 5) {
    showAndWait(ctx, 27, "Invalid SELECT Work File...");
    return finish(false);
  }
  const auto countBytes = static_cast<std::uint16_t>(n);
  if (!sameDatabase(record, 2, db.databaseId) || record[13] != (countBytes & 0xFF) ||
      record[14] != (countBytes >> 8)) {
    showAndWait(ctx, 21, "Unmatched NAME & Select Work Files...");
    return finish(false);
  }

  const std::int16_t total = wordAt(record, 13);
  const std::int64_t firstFlagRecord = std::int64_t{record[12]} + 2;
  db.totalCount = total;
  db.selectedCount = std::int32_t{wordAt(record, 15)} + wordAt(record, 19);
  if (total == 0) return finish(true);

  showStatusMessage(ctx, 23, "Loading Selection Table at " + timeOfDay(ctx));
  if (!makeSelectionTable(ctx, total)) return finish(false);

  std::int64_t fileRecord = firstFlagRecord;
  if (!file->read(fileRecord, record)) return unableToOpen(true);
  std::int16_t sets = 0;
  for (std::int32_t p = 1; p <= total; ++p) {
    const std::size_t byte = static_cast<std::size_t>((p - 1) % kFlagsPerRecord);
    ctx.selectionTable[static_cast<std::size_t>(p)] = record[byte] != 0 ? 1 : 0;
    if (p == total) {
      showSetLoaded(ctx, ++sets);
      break;
    }
    if (byte == kFlagsPerRecord - 1) {
      if (!file->read(++fileRecord, record)) return unableToOpen(true);
      showSetLoaded(ctx, ++sets);
    }
  }
  return finish(true);
}

bool isSelected(const Context& ctx, const Database& db, std::int32_t personId) {
  if (personId < 1 || personId > db.personCount) return false;
  const auto index = static_cast<std::size_t>(personId);
  return index < ctx.selectionTable.size() && ctx.selectionTable[index] > 0;
}

}  // namespace vestrope::db
