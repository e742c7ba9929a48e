/*
 * Opens database files, checks their headers and finds records by item number. An opener calls
 * openHeader, which reads record 1 through rereadHeader, and then checkHeader, which compares it
 * with the role's row in kSpecs and the identity and count held in the Database. A failure after
 * opening closes the file before the fault is returned, so callers only pass the fault on. Later
 * reads go through viewItem.
 */
#include "db/file_access.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string>

namespace vestrope::db {

namespace {

// specOf uses the FileRole value as the index, so the rows must stay in the order of that enum.
constexpr FileSpec kSpecs[] = {
    // role       length                 type  code  id  count  person count
    {"NAME", kNameRecordLength, 'N', -1, 5, 3, false},
    {"ADDRESS", kAddressRecordLength1, 'A', -1, 5, 3, false},
    {"MISC", kMiscRecordLength, 'M', -1, 5, 3, false},
    {"INDEX", kIndexHeaderLength, 'X', -1, 2, 12, true},
    {"SELECT", kSelectRecordLength, 'W', 5, 2, 13, true},
};

}  // namespace

const FileSpec& specOf(FileRole role) { return kSpecs[static_cast<std::size_t>(role)]; }

Fault faultOf(FileRole role, std::string_view name, FaultKind kind, int err) {
  return Fault{kind, specOf(role).role, std::string(name), err, {}};
}

Result<OpenedFile> openHeader(platform::FileTable& files, FileRole role, std::string_view name) {
  OpenedFile opened;
  try {
    platform::Opened<platform::RecordFile> file =
        files.openRecords(name, specOf(role).recordLength);
    if (!file) {
      const int err = file.fault().err;
      // ENOTDIR counts as missing too: part of the path is not a directory, so the file cannot
      // exist there.
      const bool missing = err == ENOENT || err == ENOTDIR;
      if (err == ENOMEM) return faultOf(role, name, FaultKind::noMemory, err);
      return faultOf(role, name, missing ? FaultKind::missing : FaultKind::cannotOpen, err);
    }
    opened.file = &*file;
  } catch (const std::bad_alloc&) {
    return faultOf(role, name, FaultKind::noMemory, ENOMEM);
  }
  return rereadHeader(files, role, name, std::move(opened));
}

Result<OpenedFile> rereadHeader(platform::FileTable& files, FileRole role, std::string_view name,
                                OpenedFile opened) {
  bool read = false;
  // Preset for the empty catch below: if the read throws bad_alloc, err still says ENOMEM and the
  // fault becomes noMemory. An ordinary failed read replaces it.
  int err = ENOMEM;
  try {
    read = opened.file->read(1, opened.header);
    if (!read) err = opened.file->lastErrno();
  } catch (const std::bad_alloc&) {
  }
  if (!read) {
    files.close(opened.file);
    // A file whose bytes found no memory to be read into is short of
    // memory, not of a working disk.
    return faultOf(role, name, err == ENOMEM ? FaultKind::noMemory : FaultKind::readError, err);
  }
  return opened;
}

std::optional<Fault> checkHeader(platform::FileTable& files, FileRole role, std::string_view name,
                                 const OpenedFile& opened, const Database& db) {
  const FileSpec& spec = specOf(role);
  const std::vector<std::uint8_t>& header = opened.header;
  std::optional<FaultKind> kind;
  // A negative formatCode skips the test of byte 1, which in an INDEX header holds the length and
  // a flag instead.
  if (header[0] != spec.typeLetter || (spec.formatCode >= 0 && header[1] != spec.formatCode)) {
    kind = FaultKind::wrongType;
  } else if (role != FileRole::name && !sameDatabase(header, spec.idOffset, db.databaseId)) {
    kind = FaultKind::otherDatabase;
  } else if (spec.countIsPersonCount && wordAt(header, spec.countOffset) != db.personCount) {
    // A SELECT work file made for another count is of another database; an
    // INDEX of another count does not hold the persons it should.
    kind = role == FileRole::select ? FaultKind::otherDatabase : FaultKind::badHeader;
  }
  if (!kind) return std::nullopt;
  files.close(opened.file);
  return faultOf(role, name, *kind);
}

bool holdsItem(const platform::RecordFile& file, std::int64_t itemNumber) {
  // Item 5 is in record 6, so the file must hold at least 6 records.
  return itemNumber > 0 && itemNumber + 1 <= file.recordsPresent();
}

RecordRead viewItem(platform::RecordFile* file, std::int64_t itemNumber,
                    std::span<const std::uint8_t>& bytes) {
  // Longer than any record of the database files.
  static constexpr std::array<std::uint8_t, 256> kZeros{};
  bytes = {};
  if (file == nullptr) return {false, false};
  if (!holdsItem(*file, itemNumber)) {
    // The zero bytes match the record length, so field offsets within a record stay readable for
    // an absent item. The static array outlives the call, as the returned span needs.
    bytes = std::span<const std::uint8_t>(kZeros).first(std::min<std::size_t>(
        kZeros.size(), static_cast<std::size_t>(std::max(file->recordLength(), 0))));
    return {true, false};
  }
  bool ok = file->view(itemNumber + 1, bytes);
  // A failed view gives false for both, which callers can tell from an absent item, where ok stays
  // true.
  return {ok, ok};
}

bool sameDatabase(const std::vector<std::uint8_t>& header, std::size_t offset,
                  const DatabaseId& databaseId) {
  // A header too short to hold the identity counts as another database; at offset 5 it needs 11
  // bytes.
  if (header.size() < offset + databaseId.size()) return false;
  return std::equal(databaseId.begin(), databaseId.end(),
                    header.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace vestrope::db
