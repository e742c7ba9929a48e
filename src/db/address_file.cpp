#include <algorithm>

#include "db/database.h"
#include "db/file_access.h"
#include "shell/screen_means.h"

namespace vestrope::db {

namespace {

constexpr int kStatusRow = 25;
constexpr int kLastStatusColumn = 78;

// This opener writes its "unable" message bare, at column 22, and blanks
// columns 22 to 71 after the key.
void showUnableToOpen(Context& ctx, const std::string& name) {
  constexpr int kColumn = 22;
  std::string text = "Unable to open file " + name + "...";
  // A long name must not reach the two columns the status line never uses.
  text.resize(std::min<std::size_t>(text.size(), kLastStatusColumn - kColumn + 1));
  writeAt(ctx, kStatusRow, kColumn, text);
  ctx.machine.waitKey();
  blankStatusColumns(ctx, kColumn, 71);
}

}  // namespace

bool openAddressFile(Context& ctx, Database& db) {
  db.addressFile = nullptr;
  const std::string name = heldFileName(ctx, slot::kAddress);

  platform::RecordFile* file = nullptr;
  std::vector<std::uint8_t> header;
  if (ctx.files.probe(name) == platform::FileError::none)
    file = ctx.files.openRecords(name, addressRecordLength(0));
  if (file == nullptr || !file->read(1, header)) {
    showUnableToOpen(ctx, name);
    return false;
  }
  // The layout word decides the record length before the type is looked
  // at; both lengths hold the whole header.
  std::int16_t layoutVersion = wordAt(header, 1);
  if (isLayout2(layoutVersion)) {
    file->setRecordLength(addressRecordLength(layoutVersion));
    if (!file->read(1, header)) {
      showUnableToOpen(ctx, name);
      return false;
    }
  }
  if (header[0] != 'A') {
    showAndWait(ctx, 28, "Invalid ADDRESS File...");
    clearStatusLine(ctx);
    return false;
  }
  if (!sameDatabase(header, 5, db.databaseId)) {
    showAndWait(ctx, 23, "Unmatched NAME & ADDRESS Files...");
    return false;
  }
  db.addressFile = file;
  db.layoutVersion = layoutVersion;
  db.addressRecordCount = wordAt(header, 3);
  return true;
}

ReadResult<AddressRecord> readAddress(Database& db, std::int16_t addressRef) {
  RecordRead read = readItem(db.addressFile, addressRef, db.buffer);
  return {read.ok, read.present, parseAddress(db.buffer, db.layoutVersion)};
}

}  // namespace vestrope::db
