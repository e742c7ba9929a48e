#include <algorithm>

#include "db/database.h"
#include "db/file_access.h"

namespace vestrope::db {

Result<NameFile> openName(platform::FileTable& files, std::string_view name) {
  Result<OpenedFile> opened = openHeader(files, FileRole::name, name);
  if (!opened) return opened.fault();
  Database none;
  if (std::optional<Fault> fault = checkHeader(files, FileRole::name, name, *opened, none))
    return *fault;
  NameFile result;
  result.file = opened->file;
  result.personCount = wordAt(opened->header, 3);
  std::copy_n(opened->header.begin() + 5, result.databaseId.size(), result.databaseId.begin());
  return result;
}

void Database::take(const NameFile& name) {
  nameFile = name.file;
  personCount = name.personCount;
  databaseId = name.databaseId;
}

bool holdsPerson(const Database& db, std::int16_t personId) {
  return db.nameFile != nullptr && holdsItem(*db.nameFile, personId);
}

ReadResult<PersonRecord> readPerson(Database& db, std::int16_t personId) {
  RecordRead read = readItem(db.nameFile, personId, db.buffer);
  return {read.ok, read.present, parsePerson(db.buffer, personId)};
}

ReadResult<PersonView> readPersonView(Database& db, std::int16_t personId) {
  std::span<const std::uint8_t> bytes;
  RecordRead read = viewItem(db.nameFile, personId, bytes);
  return {read.ok, read.present, viewPerson(bytes, personId)};
}

}  // namespace vestrope::db
