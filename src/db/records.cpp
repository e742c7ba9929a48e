#include "db/records.h"

namespace vestrope::db {

std::int16_t wordAt(std::span<const std::uint8_t> record, std::size_t offset) {
  if (offset + 2 > record.size()) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(record[offset]) |
                                   static_cast<std::uint16_t>(record[offset + 1]) << 8);
}

std::string textAt(std::span<const std::uint8_t> record, std::size_t offset, std::size_t width) {
  std::string out(width, ' ');
  for (std::size_t i = 0; i < width && offset + i < record.size(); ++i)
    out[i] = static_cast<char>(record[offset + i]);
  return out;
}

PersonRecord parsePerson(std::span<const std::uint8_t>, std::int16_t personId) {
  PersonRecord p;
  p.personId = personId;
  return p;
}
MarriageRecord parseMarriage(std::span<const std::uint8_t>) { return {}; }
PlaceRecord parsePlace(std::span<const std::uint8_t>) { return {}; }
AddressRecord parseAddress(std::span<const std::uint8_t>, std::int16_t) { return {}; }

}  // namespace vestrope::db
