#include <algorithm>

#include "db/database.h"
#include "db/file_access.h"
#include "shell/colours.h"
#include "shell/screen_means.h"

namespace vestrope::db {

bool openNameFile(Context& ctx, Database& db) {
  db.personCount = 0;
  db.nameFile = nullptr;
  setRole(ctx, roleNormal);
  const std::string name = heldFileName(ctx, slot::kName);

  // The record-access open never creates a file, but a missing one must be
  // reported before anything else is tried.
  platform::RecordFile* file = nullptr;
  std::vector<std::uint8_t> header;
  if (ctx.files.probe(name) == platform::FileError::none)
    file = ctx.files.openRecords(name, kNameRecordLength);
  if (file == nullptr || !file->read(1, header)) {
    showAndWait(ctx, 25, "Unable to open file " + name + "...");
    return false;
  }
  if (header[0] != 'N') {
    showAndWait(ctx, 30, "Invalid NAME File...");
    return false;
  }
  db.nameFile = file;
  db.personCount = wordAt(header, 3);
  std::copy_n(header.begin() + 5, db.databaseId.size(), db.databaseId.begin());
  return true;
}

bool holdsPerson(const Database& db, std::int16_t personId) {
  return db.nameFile != nullptr && holdsItem(*db.nameFile, personId);
}

ReadResult<PersonRecord> readPerson(Database& db, std::int16_t personId) {
  RecordRead read = readItem(db.nameFile, personId, db.buffer);
  return {read.ok, read.present, parsePerson(db.buffer, personId)};
}

}  // namespace vestrope::db
