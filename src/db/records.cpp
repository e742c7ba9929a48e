#include "db/records.h"

#include <algorithm>
#include <cstring>

namespace vestrope::db {

std::int16_t wordAt(std::span<const std::uint8_t> record, std::size_t offset) {
  if (offset + 2 > record.size()) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(record[offset]) |
                                   static_cast<std::uint16_t>(record[offset + 1]) << 8);
}

std::string textAt(std::span<const std::uint8_t> record, std::size_t offset, std::size_t width) {
  std::string out(width, ' ');
  if (offset < record.size())
    std::memcpy(out.data(), record.data() + offset, std::min(width, record.size() - offset));
  return out;
}

namespace {

std::uint8_t byteAt(std::span<const std::uint8_t> record, std::size_t offset) {
  return offset < record.size() ? record[offset] : 0;
}

StoredDate dateAt(std::span<const std::uint8_t> record, std::size_t offset) {
  return StoredDate{wordAt(record, offset), wordAt(record, offset + 2)};
}

}  // namespace

PersonRecord parsePerson(std::span<const std::uint8_t> record, std::int16_t personId) {
  PersonRecord p;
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
  p.surname = textAt(record, 50, 20);
  p.givenNames = textAt(record, 70, 30);
  return p;
}

MarriageRecord parseMarriage(std::span<const std::uint8_t> record) {
  MarriageRecord m;
  m.partner1Id = wordAt(record, 4);
  m.coupleAddressRef = wordAt(record, 8);
  m.marriage = dateAt(record, 12);
  m.marriagePlaceRef = wordAt(record, 20);
  m.partner2Id = wordAt(record, 22);
  m.marriageStatus = textAt(record, 38, 12);
  return m;
}

PlaceRecord parsePlace(std::span<const std::uint8_t> record) {
  return PlaceRecord{textAt(record, 6, 22), textAt(record, 28, 22)};
}

AddressRecord parseAddress(std::span<const std::uint8_t> record, std::int16_t layoutVersion) {
  AddressRecord a;
  a.date = dateAt(record, 10);
  if (!isLayout2(layoutVersion)) {
    a.phoneArea = wordAt(record, 18);
    a.phoneExchange = wordAt(record, 20);
    a.phoneLine = wordAt(record, 22);
    a.parts[0] = textAt(record, 24, 30);
    a.parts[1] = textAt(record, 54, 30);
    a.parts[2] = textAt(record, 84, 15);
    a.parts[3] = textAt(record, 99, 4);
    a.parts[4] = textAt(record, 103, 5);
  } else {
    a.phoneText = textAt(record, 18, 14);
    a.parts[0] = textAt(record, 32, 30);
    a.parts[1] = textAt(record, 62, 30);
    a.parts[2] = textAt(record, 92, 20);
    a.parts[3] = textAt(record, 112, 12);
    a.parts[4] = textAt(record, 124, 12);
    a.parts[5] = textAt(record, 136, 16);
  }
  return a;
}

namespace {

// `width` bytes at `offset`, or as many of them as the record has.
std::string_view textView(std::span<const std::uint8_t> record, std::size_t offset,
                          std::size_t width) {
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
  p.surname = textView(record, 50, 20);
  p.givenNames = textView(record, 70, 30);
  return p;
}

MarriageView viewMarriage(std::span<const std::uint8_t> record) {
  MarriageView m;
  m.partner1Id = wordAt(record, 4);
  m.coupleAddressRef = wordAt(record, 8);
  m.marriage = dateAt(record, 12);
  m.marriagePlaceRef = wordAt(record, 20);
  m.partner2Id = wordAt(record, 22);
  m.marriageStatus = textView(record, 38, 12);
  return m;
}

PlaceView viewPlace(std::span<const std::uint8_t> record) {
  return PlaceView{textView(record, 6, 22), textView(record, 28, 22)};
}

AddressView viewAddress(std::span<const std::uint8_t> record, std::int16_t layoutVersion) {
  AddressView a;
  a.date = dateAt(record, 10);
  if (!isLayout2(layoutVersion)) {
    a.phoneArea = wordAt(record, 18);
    a.phoneExchange = wordAt(record, 20);
    a.phoneLine = wordAt(record, 22);
    a.parts[0] = textView(record, 24, 30);
    a.parts[1] = textView(record, 54, 30);
    a.parts[2] = textView(record, 84, 15);
    a.parts[3] = textView(record, 99, 4);
    a.parts[4] = textView(record, 103, 5);
  } else {
    a.phoneText = textView(record, 18, 14);
    a.parts[0] = textView(record, 32, 30);
    a.parts[1] = textView(record, 62, 30);
    a.parts[2] = textView(record, 92, 20);
    a.parts[3] = textView(record, 112, 12);
    a.parts[4] = textView(record, 124, 12);
    a.parts[5] = textView(record, 136, 16);
  }
  return a;
}

PersonView viewOf(const PersonRecord& person) {
  PersonView p;
  p.personId = person.personId;
  p.parent1Id = person.parent1Id;
  p.parent2Id = person.parent2Id;
  p.placesRef = person.placesRef;
  p.marriageRef = person.marriageRef;
  p.addressRef = person.addressRef;
  p.nameFlags = person.nameFlags;
  p.sex = person.sex;
  p.birth = person.birth;
  p.death = person.death;
  p.surname = person.surname;
  p.givenNames = person.givenNames;
  return p;
}

}  // namespace vestrope::db
