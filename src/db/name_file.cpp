/*
 * Opens the NAME file, takes the person count and the database ID from its header, and reads
 * persons by ID. The result of openName reaches the database through Database::take, and the
 * functions after it all work on db.nameFile. A person's record also carries references into the
 * MISC and ADDRESS files, which prefetchPerson follows ahead of their use.
 */
#include <algorithm>

#include "db/database.h"
#include "db/file_access.h"

namespace vestrope::db {

Result<NameFile> openName(platform::FileTable& files, std::string_view name) {
  Result<OpenedFile> opened = openHeader(files, FileRole::name, name);
  if (!opened) return opened.fault();
  // The header is checked against an empty database, since the count and the ID are only taken
  // from this file further down.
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

ReadResult<PersonView> readPersonView(Database& db, std::int16_t personId) {
  std::span<const std::uint8_t> bytes;
  RecordRead read = viewItem(db.nameFile, personId, bytes);
  return {read.ok, read.present, viewPerson(bytes, personId)};
}

void prefetchPerson(const Database& db, std::int16_t personId) {
  if (db.nameFile == nullptr || personId <= 0) return;
  // Item n stands in file record n + 1, so person 7 is asked for as record 8. When no held record
  // comes back, the prefetch ends here.
  const std::uint8_t* at = db.nameFile->heldRecord(std::int64_t{personId} + 1);
  if (at == nullptr) return;
  const auto length = static_cast<std::size_t>(db.nameFile->recordLength());
  const PersonView person = viewPerson({at, length}, personId);
  if (db.miscFile != nullptr) {
    if (person.marriageRef > 0) db.miscFile->prefetch(std::int64_t{person.marriageRef} + 1);
    if (person.placesRef > 0) db.miscFile->prefetch(std::int64_t{person.placesRef} + 1);
  }
  if (db.addressFile != nullptr && person.addressRef > 0)
    db.addressFile->prefetch(std::int64_t{person.addressRef} + 1);
}

}  // namespace vestrope::db
