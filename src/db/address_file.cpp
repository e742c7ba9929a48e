/*
 * Opens the ADDRESS file and reads its records as views. openAddress settles the layout from the
 * header, take copies the result into the Database, and readAddressView relies on the file and the
 * layout stored there.
 */
#include "db/database.h"
#include "db/file_access.h"

namespace vestrope::db {

Result<AddressFile> openAddress(platform::FileTable& files, std::string_view name,
                                const Database& db) {
  Result<OpenedFile> opened = openHeader(files, FileRole::address, name);
  if (!opened) return opened.fault();
  // The layout word decides the record length before the type is looked
  // at; both lengths hold the whole header.
  const std::int16_t layoutVersion = wordAt(opened->header, 1);
  if (isLayout2(layoutVersion)) {
    // openHeader read record 1 at the layout 1 length, so the header is fetched again at the new
    // one.
    opened->file->setRecordLength(addressRecordLength(layoutVersion));
    opened = rereadHeader(files, FileRole::address, name, std::move(*opened));
    if (!opened) return opened.fault();
  }
  if (std::optional<Fault> fault = checkHeader(files, FileRole::address, name, *opened, db))
    return *fault;
  return AddressFile{opened->file, layoutVersion, wordAt(opened->header, 3)};
}

void Database::take(const AddressFile& address) {
  addressFile = address.file;
  layoutVersion = address.layoutVersion;
  addressRecordCount = address.recordCount;
}

ReadResult<AddressView> readAddressView(Database& db, std::int16_t addressRef) {
  std::span<const std::uint8_t> bytes;
  // With the file open, a reference that names no record gives zero bytes to view and present
  // false.
  RecordRead read = viewItem(db.addressFile, addressRef, bytes);
  return {read.ok, read.present, viewAddress(bytes, db.layoutVersion)};
}

}  // namespace vestrope::db
