/*
 * Turns the bytes of a database record into typed views by fixed offsets. Numbers are decoded into
 * the view, while texts point into the record's buffer and change or vanish with it. The small
 * readers at the top test each offset against the record's length, so a short or empty record
 * gives zeros and empty texts and is not read past its end.
 */
#include "db/records.h"

#include <algorithm>

namespace vestrope::db {

std::int16_t wordAt(std::span<const std::uint8_t> record, std::size_t offset) {
  // Both bytes must be there: offset 99 of a 100-byte record gives 0, not half a word.
  if (offset + 2 > record.size()) return 0;
  // The low byte comes first and the sign is kept: 0x2C 0x01 gives 300, 0xFF 0xFF gives -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(record[offset]) |
                                   static_cast<std::uint16_t>(record[offset + 1]) << 8);
}

namespace {

std::uint8_t byteAt(std::span<const std::uint8_t> record, std::size_t offset) {
  return offset < record.size() ? record[offset] : 0;
}

StoredDate dateAt(std::span<const std::uint8_t> record, std::size_t offset) {
  return StoredDate{wordAt(record, offset), wordAt(record, offset + 2)};
}

// `width` bytes at `offset`, or as many of them as the record has.
std::string_view text(std::span<const std::uint8_t> record, std::size_t offset, std::size_t width) {
  // This test must come first, because the subtraction below would wrap for an offset past the
  // end.
  if (offset >= record.size()) return {};
  return {reinterpret_cast<const char*>(record.data()) + offset,
          std::min(width, record.size() - offset)};
}

}  // namespace

PersonView viewPerson(std::span<const std::uint8_t> record, std::int16_t personId) {
  PersonView p;
  p.personId = personId;
  p.parent1Id = wordAt(record, 3);
  p.parent2Id = wordAt(record, 5);
  p.placesRef = wordAt(record, 13);
  p.marriageRef = wordAt(record, 15);
  p.addressRef = wordAt(record, 19);
  p.nameFlags = byteAt(record, 34);
  p.sex = static_cast<char>(byteAt(record, 37));
  p.birth = dateAt(record, 38);
  p.death = dateAt(record, 44);
  p.surname = text(record, 50, 20);
  p.givenNames = text(record, 70, 30);
  return p;
}

MarriageView viewMarriage(std::span<const std::uint8_t> record) {
  MarriageView m;
  m.partner1Id = wordAt(record, 4);
  m.coupleAddressRef = wordAt(record, 8);
  m.marriage = dateAt(record, 12);
  m.marriagePlaceRef = wordAt(record, 20);
  m.partner2Id = wordAt(record, 22);
  m.marriageStatus = text(record, 38, 12);
  return m;
}

PlaceView viewPlace(std::span<const std::uint8_t> record) {
  PlaceView place;
  place.place1 = text(record, 6, 22);
  place.place2 = text(record, 28, 22);
  return place;
}

AddressView viewAddress(std::span<const std::uint8_t> record, std::int16_t layoutVersion) {
  AddressView a;
  a.date = dateAt(record, 10);
  // Both layouts share the date at offset 10 and part ways at 18. Layout 1 ends at 103 + 5 = 108
  // and layout 2 at 136 + 16 = 152, their record lengths. The members of the other layout keep
  // their defaults.
  if (!isLayout2(layoutVersion)) {
    a.phoneArea = wordAt(record, 18);
    a.phoneExchange = wordAt(record, 20);
    a.phoneLine = wordAt(record, 22);
    a.parts[0] = text(record, 24, 30);
    a.parts[1] = text(record, 54, 30);
    a.parts[2] = text(record, 84, 15);
    a.parts[3] = text(record, 99, 4);
    a.parts[4] = text(record, 103, 5);
  } else {
    a.phoneText = text(record, 18, 14);
    a.parts[0] = text(record, 32, 30);
    a.parts[1] = text(record, 62, 30);
    a.parts[2] = text(record, 92, 20);
    a.parts[3] = text(record, 112, 12);
    a.parts[4] = text(record, 124, 12);
    a.parts[5] = text(record, 136, 16);
  }
  return a;
}

}  // namespace vestrope::db
