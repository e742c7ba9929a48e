#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vestrope::db {

// Record lengths of the database files.
inline constexpr int kNameRecordLength = 100;
inline constexpr int kAddressRecordLength1 = 108;  // layoutVersion 0
inline constexpr int kAddressRecordLength2 = 152;  // any other layoutVersion
inline constexpr int kMiscRecordLength = 50;
inline constexpr int kIndexHeaderLength = 28;
inline constexpr int kIndexEntryLength = 2;
inline constexpr int kSelectRecordLength = 101;

// Layout 1 is only ever the header word 0; every other value is read as
// layout 2, whose record length the file then has.
inline constexpr bool isLayout2(std::int16_t layoutVersion) { return layoutVersion != 0; }
inline constexpr int addressRecordLength(std::int16_t layoutVersion) {
  return isLayout2(layoutVersion) ? kAddressRecordLength2 : kAddressRecordLength1;
}

// A date as the database keeps it: the year, then month x 100 + day; 0 in
// either word means that part is not recorded.
struct StoredDate {
  std::int16_t year = 0;
  std::int16_t monthDay = 0;
  bool operator==(const StoredDate&) const = default;
};

// Little-endian, signed 16-bit integer at `offset` of a record.
std::int16_t wordAt(std::span<const std::uint8_t> record, std::size_t offset);

// The records of the database files as views of a record's bytes, read by
// explicit offsets; no record costs a copy. Each view lives as long as the
// bytes it was taken from.

// One person of the NAME file (100-byte record).
struct PersonView {
  std::int16_t personId = 0;  // the ID the record was read for
  std::int16_t parent1Id = 0;
  std::int16_t parent2Id = 0;
  std::int16_t placesRef = 0;
  std::int16_t marriageRef = 0;
  std::int16_t addressRef = 0;
  std::uint8_t nameFlags = 0;
  char sex = ' ';
  StoredDate birth;
  StoredDate death;
  std::string_view surname;     // 20 bytes, blank-padded
  std::string_view givenNames;  // 30 bytes, blank-padded

  bool keepsOwnSurname() const { return (nameFlags & 0x80) != 0; }
};

// A marriage of the MISC file (50-byte record).
struct MarriageView {
  std::int16_t partner1Id = 0;
  std::int16_t coupleAddressRef = 0;
  StoredDate marriage;
  std::int16_t marriagePlaceRef = 0;
  std::int16_t partner2Id = 0;
  std::string_view marriageStatus;  // 12 bytes, blank-padded
};

// A pair of place names of the MISC file (50-byte record).
struct PlaceView {
  std::string_view place1;  // 22 bytes
  std::string_view place2;  // 22 bytes
};

// An address of the ADDRESS file, in either layout (108 or 152 bytes).
struct AddressView {
  StoredDate date;
  // Layout 1: the telephone number as three groups.
  std::int16_t phoneArea = 0;
  std::int16_t phoneExchange = 0;
  std::int16_t phoneLine = 0;
  // Layout 2: the telephone number as text (14 bytes).
  std::string_view phoneText;
  // addressPart1..addressPart6, blank-padded to their widths; part 6
  // exists in layout 2 only (empty in layout 1).
  std::array<std::string_view, 6> parts;
};

// The views of a full record; the texts are the stored bytes themselves.
// layoutVersion 0: the 108-byte address layout; any other value: the 152-byte one.
PersonView viewPerson(std::span<const std::uint8_t> record, std::int16_t personId);
MarriageView viewMarriage(std::span<const std::uint8_t> record);
PlaceView viewPlace(std::span<const std::uint8_t> record);
AddressView viewAddress(std::span<const std::uint8_t> record, std::int16_t layoutVersion);

}  // namespace vestrope::db
