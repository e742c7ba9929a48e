// Any values as one vCard, in both versions: the card begins and ends as
// a card does, every line is CR LF ended and at most 75 octets, no line
// break of a value reaches the text unescaped, and values of UTF-8 give a
// card of UTF-8 (a fold never cuts a character).
//
// The input: two 2-byte dates (birth, anniversary: year, month-day), then
// the text fields, NUL between them: formatted name, title, given names,
// surname, phone, then address lines.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vcard.h"

namespace {

bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    if (c >= 0xC2 && c <= 0xDF)
      more = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      more = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      more = 3;
    else if (c >= 0x80)
      return false;
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0u) != 0x80u) return false;
    i += more + 1;
  }
  return true;
}

std::int16_t word(const std::uint8_t* at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

void check(const std::string& card, bool utf8) {
  if (card.rfind("BEGIN:VCARD\r\n", 0) != 0) std::abort();
  if (card.size() < 11 || card.compare(card.size() - 11, 11, "END:VCARD\r\n") != 0) std::abort();
  std::size_t start = 0;
  while (start < card.size()) {
    const std::size_t end = card.find("\r\n", start);
    if (end == std::string::npos) std::abort();
    const std::string_view line(card.data() + start, end - start);
    if (line.size() > 75) std::abort();
    if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
    if (utf8 && !validUtf8(line)) std::abort();
    start = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vestrope::formats::vcard;
  if (size < 8) return 0;
  Card card;
  card.birth = {word(data), word(data + 2)};
  if (data[4] % 2 == 1) card.anniversary = vestrope::db::StoredDate{word(data + 4), word(data + 6)};
  std::vector<std::string> fields;
  std::string_view rest(reinterpret_cast<const char*>(data + 8), size - 8);
  for (std::size_t at; (at = rest.find('\0')) != std::string_view::npos; rest.remove_prefix(at + 1))
    fields.emplace_back(rest.substr(0, at));
  fields.emplace_back(rest);
  bool utf8 = true;
  for (const std::string& field : fields) utf8 = utf8 && validUtf8(field);
  // The UIDs are the program's own, of the database id and a person.
  vestrope::db::DatabaseId id{};
  for (std::size_t k = 0; k < id.size(); ++k) id[k] = data[k];
  card.uid = personUid(id, word(data));
  if (data[6] % 2 == 1) card.spouseUid = personUid(id, word(data + 6));
  std::string* const texts[] = {&card.formattedName, &card.title, &card.givenNames, &card.surname,
                                &card.phone};
  std::size_t i = 0;
  for (std::string* text : texts)
    if (i < fields.size()) *text = fields[i++];
  for (; i < fields.size() && card.addressLines.size() < 6; ++i)
    card.addressLines.push_back(fields[i]);
  const auto revision = std::chrono::sys_seconds(std::chrono::seconds(1700000000));
  check(cardText(card, Version::v4, revision), utf8);
  check(cardText(card, Version::v3, revision), utf8);
  return 0;
}
