/*
 * Builds the five database files in memory and saves them. The NAME, ADDRESS, MISC and SELECT
 * builders size a zeroed buffer, then place a header and the data records in fixed-length slots
 * with putRecord; the INDEX builder appends 2-byte entries after its header instead. The record
 * builders write fields at fixed offsets through helpers that end in putByte, where a buffer grows
 * if needed. writeDatabase passes each result to writeFile.
 */
#include "db/db_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace vestrope::db::write {

namespace {

void putDate(Bytes& bytes, std::size_t offset, db::StoredDate date) {
  putWord(bytes, offset, date.year);
  putWord(bytes, offset + 2, date.monthDay);
}

void putId(Bytes& bytes, std::size_t offset, const DatabaseId& id) {
  for (std::size_t i = 0; i < id.size(); ++i) putByte(bytes, offset + i, id[i]);
}

// Copies `record` into the file at record `number` (from 1).
void putRecord(Bytes& file, std::size_t length, std::int64_t number, const Bytes& record) {
  if (number < 1) return;
  std::size_t offset = static_cast<std::size_t>(number - 1) * length;
  // Records may come in any order, since a gap before this one is filled with zero bytes. With
  // length 152, record 3 starts at 304 and needs 456 bytes.
  if (file.size() < offset + length) file.resize(offset + length, 0);
  // A record longer than its slot is cut, so it cannot run into the next one; a shorter one leaves
  // the rest of the slot as it was.
  std::copy_n(record.begin(), std::min(record.size(), length),
              file.begin() + static_cast<std::ptrdiff_t>(offset));
}

template <class Item>
std::int16_t highestRef(const std::vector<Item>& items) {
  // Starting at 0 means that an empty list, or one of negative refs, adds no records to the file's
  // size.
  std::int16_t highest = 0;
  for (const Item& item : items) highest = std::max(highest, item.ref);
  return highest;
}

}  // namespace

std::int16_t Contents::highestPersonId() const {
  std::int16_t highest = 0;
  for (const Person& p : persons) highest = std::max(highest, p.id);
  return highest;
}

void putByte(Bytes& bytes, std::size_t offset, std::uint8_t value) {
  if (bytes.size() <= offset) bytes.resize(offset + 1, 0);
  bytes[offset] = value;
}

void putWord(Bytes& bytes, std::size_t offset, std::int16_t value) {
  // The low byte is stored first. Going through unsigned makes the shift bring in zeros: -2
  // becomes 0xFFFE and is stored as FE FF.
  auto raw = static_cast<std::uint16_t>(value);
  putByte(bytes, offset, static_cast<std::uint8_t>(raw & 0xFF));
  putByte(bytes, offset + 1, static_cast<std::uint8_t>(raw >> 8));
}

void putText(Bytes& bytes, std::size_t offset, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i)
    putByte(bytes, offset + i, i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
}

// ---- records ----

Bytes personRecordBytes(const Person& p) {
  Bytes r(db::kNameRecordLength, 0);
  putWord(r, 3, p.parent1Id);
  putWord(r, 5, p.parent2Id);
  putWord(r, 13, p.placesRef);
  putWord(r, 15, p.marriageRef);
  putWord(r, 19, p.addressRef);
  putByte(r, 34, p.keepsOwnSurname ? 0x80 : 0);
  putByte(r, 37, static_cast<std::uint8_t>(p.sex));
  putDate(r, 38, p.birth);
  putDate(r, 44, p.death);
  putText(r, 50, 20, p.surname);
  putText(r, 70, 30, p.givenNames);
  return r;
}

// Nothing written here marks the record as a marriage rather than a place, though both have the
// same length and share the MISC file; the reference that leads to it has to tell.
Bytes marriageRecordBytes(const Marriage& m) {
  Bytes r(db::kMiscRecordLength, 0);
  putWord(r, 4, m.partner1Id);
  putWord(r, 8, m.coupleAddressRef);
  putDate(r, 12, m.date);
  putWord(r, 20, m.marriagePlaceRef);
  putWord(r, 22, m.partner2Id);
  putText(r, 26, 12, "");
  putText(r, 38, 12, m.status);
  return r;
}

Bytes placeRecordBytes(const Place& p) {
  Bytes r(db::kMiscRecordLength, 0);
  putText(r, 6, 22, p.place1);
  putText(r, 28, 22, p.place2);
  return r;
}

Bytes addressRecordBytes(const Address& a, std::int16_t layoutVersion) {
  Bytes r(static_cast<std::size_t>(db::addressRecordLength(layoutVersion)), 0);
  putDate(r, 10, a.date);
  // The texts lie end to end, so changing one width moves those after it. In layout 2 the last
  // starts at 136 and ends at 152, the record length. Layout 1 has no slot for parts[5], which is
  // left out.
  if (!db::isLayout2(layoutVersion)) {
    putWord(r, 18, a.phoneArea);
    putWord(r, 20, a.phoneExchange);
    putWord(r, 22, a.phoneLine);
    putText(r, 24, 30, a.parts[0]);
    putText(r, 54, 30, a.parts[1]);
    putText(r, 84, 15, a.parts[2]);
    putText(r, 99, 4, a.parts[3]);
    putText(r, 103, 5, a.parts[4]);
  } else {
    putText(r, 18, 14, a.phoneText);
    putText(r, 32, 30, a.parts[0]);
    putText(r, 62, 30, a.parts[1]);
    putText(r, 92, 20, a.parts[2]);
    putText(r, 112, 12, a.parts[3]);
    putText(r, 124, 12, a.parts[4]);
    putText(r, 136, 16, a.parts[5]);
  }
  return r;
}

// ---- files ----

Bytes nameFileBytes(const Contents& db) {
  const std::size_t length = db::kNameRecordLength;
  const std::int16_t count = db.namePersonCount();
  // The larger of the header count and the highest ID sets the size, plus one record for the
  // header. A count of 5 with a highest ID of 3 gives 6 records, the last two all zero.
  Bytes file(length * static_cast<std::size_t>(
                          1 + std::max<int>(std::max(count, db.highestPersonId()), 0)),
             0);
  Bytes header(length, 0);
  putByte(header, 0, 'N');
  putWord(header, 3, count);
  putId(header, 5, db.databaseId);
  putRecord(file, length, 1, header);
  for (const Person& p : db.persons) putRecord(file, length, p.id + 1, personRecordBytes(p));
  return file;
}

Bytes addressFileBytes(const Contents& db, std::int16_t layoutVersion) {
  const auto length = static_cast<std::size_t>(db::addressRecordLength(layoutVersion));
  const std::int16_t highest = highestRef(db.addresses);
  // Only the highest ref sets the size. An explicit addressRecordCount changes the header word
  // alone, so the header can claim more or fewer records than the file holds.
  Bytes file(length * static_cast<std::size_t>(1 + highest), 0);
  Bytes header(length, 0);
  putByte(header, 0, 'A');
  putWord(header, 1, layoutVersion);
  putWord(header, 3, db.addressRecordCount.value_or(highest));
  putId(header, 5, db.databaseId);
  putRecord(file, length, 1, header);
  for (const Address& a : db.addresses)
    putRecord(file, length, a.ref + 1, addressRecordBytes(a, layoutVersion));
  return file;
}

Bytes miscFileBytes(const Contents& db) {
  const std::size_t length = db::kMiscRecordLength;
  const std::int16_t highest = std::max(highestRef(db.marriages), highestRef(db.places));
  Bytes file(length * static_cast<std::size_t>(1 + highest), 0);
  Bytes header(length, 0);
  putByte(header, 0, 'M');
  putWord(header, 3, db.miscRecordCount.value_or(highest));
  putId(header, 5, db.databaseId);
  putRecord(file, length, 1, header);
  for (const Marriage& m : db.marriages) putRecord(file, length, m.ref + 1, marriageRecordBytes(m));
  // Marriages and places share one numbering. Where both use a ref, the place replaces the
  // marriage, because it is written later.
  for (const Place& p : db.places) putRecord(file, length, p.ref + 1, placeRecordBytes(p));
  return file;
}

Bytes indexFileBytes(const Contents& db, const IndexOptions& options) {
  // The top bit of header byte 1 carries the husband-surname flag, leaving seven bits for the
  // length: 28 with the flag set is stored as 156.
  const std::uint8_t length = options.headerLength & 0x7F;
  Bytes file(db::kIndexHeaderLength, 0);
  putByte(file, 0, static_cast<std::uint8_t>(options.fileType));
  putByte(file, 1, static_cast<std::uint8_t>(length | (db.useHusbandSurname ? 0x80 : 0)));
  putId(file, 2, options.databaseId.value_or(db.databaseId));
  putWord(file, 12, options.personCount.value_or(db.namePersonCount()));
  // The entries follow the header in whole 2-byte slots; a header said to
  // be shorter than its fields still keeps them.
  std::size_t offset = 2 * static_cast<std::size_t>(std::max((length + 1) / 2, 7));
  // Length 28 gives 14 slots, so entries start at byte 28. Length 10 would give 5 slots, but the
  // minimum of 7 keeps the first 14 bytes, which include the count word at 12.
  file.resize(offset, 0);
  for (std::int16_t id : options.entries.value_or(db.index)) {
    putWord(file, offset, id);
    offset += 2;
  }
  return file;
}

Bytes selectFileBytes(const Contents& db, const SelectOptions& options) {
  const std::size_t length = db::kSelectRecordLength;
  const std::int16_t count = options.personCount.value_or(db.namePersonCount());

  Bytes flags;
  if (options.flags) {
    flags = *options.flags;
  } else {
    flags.assign(static_cast<std::size_t>(std::max<int>(count, 0)), 0);
    // Person p has the flag at index p - 1. IDs outside 1 to count are passed over, as they would
    // index outside the vector.
    for (std::int16_t id : db.selected)
      if (id >= 1 && id <= count) flags[static_cast<std::size_t>(id - 1)] = 1;
  }
  std::int16_t selectedCount = 0;
  for (std::uint8_t f : flags) selectedCount = static_cast<std::int16_t>(selectedCount + (f != 0));
  // Each flag record covers 100 persons, rounded up: 250 persons need 3 records, and a count of 0
  // or less needs none.
  const int flagRecords =
      options.flagRecords.value_or(static_cast<int>((std::max<int>(count, 0) + 99) / 100));

  Bytes file(length * static_cast<std::size_t>(1 + options.flagRecordOffset + flagRecords), 0);
  Bytes header(length, 0);
  putByte(header, 0, static_cast<std::uint8_t>(options.fileType));
  putByte(header, 1, options.formatCode);
  putId(header, 2, options.databaseId.value_or(db.databaseId));
  putByte(header, 12, options.flagRecordOffset);
  putWord(header, 13, count);
  putWord(header, 15, options.selectedCount1.value_or(selectedCount));
  putWord(header, 19, options.selectedCount2);
  putRecord(file, length, 1, header);
  for (int k = 0; k < flagRecords; ++k) {
    Bytes record(length, 0);
    for (std::size_t b = 0; b < 100; ++b) {
      // Byte b of flag record k belongs to person k * 100 + b + 1, so record 1 starts with person
      // 101. Bytes past the end of the flags stay zero.
      std::size_t p = static_cast<std::size_t>(k) * 100 + b;
      if (p < flags.size()) record[b] = flags[p];
    }
    putRecord(file, length, 2 + options.flagRecordOffset + k, record);
  }
  return file;
}

bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing before the test matters: buffered bytes are flushed here, and a failure then still
  // shows in the stream state. A failed open shows there too.
  out.close();
  return static_cast<bool>(out);
}

bool writeDatabase(const std::filesystem::path& directory, const Contents& db,
                   std::int16_t layoutVersion) {
  // The first failure stops the chain; files written before it stay on disk, so a false result can
  // leave a mixed set.
  return writeFile(directory / kNameFile, nameFileBytes(db)) &&
         writeFile(directory / kAddressFile, addressFileBytes(db, layoutVersion)) &&
         writeFile(directory / kMiscFile, miscFileBytes(db)) &&
         writeFile(directory / kIndexFile, indexFileBytes(db)) &&
         writeFile(directory / kSelectFile, selectFileBytes(db));
}

}  // namespace vestrope::db::write
