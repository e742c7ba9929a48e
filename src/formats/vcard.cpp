#include "formats/vcard.h"

#include <uuid/uuid.h>

#include <array>
#include <cstdio>
#include <ctime>

#include "formats/dates.h"

namespace vestrope::formats::vcard {

namespace {

void appendTwo(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

void appendFour(std::string& out, int value) {
  appendTwo(out, value / 100);
  appendTwo(out, value % 100);
}

// A component of N or ADR: as a text, the semicolon that parts the
// components and the comma that parts a component's values escaped.
std::string component(std::string_view value) { return escapeText(value); }

// Values of one component, parted by unescaped commas.
std::string listComponent(const std::vector<std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.append(escapeText(values[i]));
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines, char between) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back(between);
    out.append(lines[i]);
  }
  return out;
}

std::string revisionText(std::chrono::sys_seconds at, Version version) {
  const std::time_t seconds = static_cast<std::time_t>(at.time_since_epoch().count());
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(),
                version == Version::v4 ? "%Y%m%dT%H%M%SZ" : "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text.data();
}

}  // namespace

std::string personUid(const db::DatabaseId& databaseId, std::int16_t personId) {
  uuid_t space;
  uuid_parse(std::string(kUidNamespace).c_str(), space);
  std::string name;
  constexpr char kHex[] = "0123456789abcdef";
  for (std::uint8_t byte : databaseId) {
    name.push_back(kHex[byte >> 4]);
    name.push_back(kHex[byte & 0x0F]);
  }
  name.push_back('/');
  name.append(std::to_string(personId));
  uuid_t uid;
  uuid_generate_sha1(uid, space, name.data(), name.size());
  std::array<char, 37> text{};
  uuid_unparse_lower(uid, text.data());
  return "urn:uuid:" + std::string(text.data());
}

std::string escapeText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char ch = value[i];
    switch (ch) {
      case '\\':
      case ',':
      case ';':
        out.push_back('\\');
        out.push_back(ch);
        break;
      // A carriage return, alone or before a line feed, breaks the line
      // as a line feed does: never a bare one in the card's text.
      case '\r':
        if (i + 1 < value.size() && value[i + 1] == '\n') break;
        [[fallthrough]];
      case '\n':
        out.append("\\n");
        break;
      default:
        out.push_back(ch);
    }
  }
  return out;
}

std::string quotedParameter(std::string_view value) {
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char ch = value[i];
    switch (ch) {
      case '^':
        out.append("^^");
        break;
      case '"':
        out.append("^'");
        break;
      case '\r':
        if (i + 1 < value.size() && value[i + 1] == '\n') break;
        [[fallthrough]];
      case '\n':
        out.append("^n");
        break;
      default:
        out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

std::string foldedLine(std::string_view line) {
  constexpr std::size_t kMostOctets = 75;
  std::string out;
  bool first = true;
  while (true) {
    // A continuation line's leading blank is one of its 75 octets.
    const std::size_t room = first ? kMostOctets : kMostOctets - 1;
    if (!first) out.push_back(' ');
    if (line.size() <= room) {
      out.append(line);
      out.append("\r\n");
      return out;
    }
    std::size_t cut = room;
    // Back to the first byte of the sequence the cut would split.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) cut = room;
    out.append(line.substr(0, cut));
    out.append("\r\n");
    line.remove_prefix(cut);
    first = false;
  }
}

std::optional<std::string> dateValue(const db::StoredDate& date, Version version) {
  const int year = date.year >= 1 && date.year <= 9999 ? date.year : 0;
  int month = date.monthDay > 0 ? date.monthDay / 100 : 0;
  int day = date.monthDay > 0 ? date.monthDay % 100 : 0;
  // A month or day no calendar has is no part of a date; the year stands.
  const bool monthDayValid =
      month == 0 ? day <= 31 : month <= 12 && day <= daysInMonth(month, year);
  if (!monthDayValid) month = day = 0;
  std::string out;
  if (version == Version::v3) {
    if (year == 0 || month == 0 || day == 0) return std::nullopt;
    appendFour(out, year);
    out.push_back('-');
    appendTwo(out, month);
    out.push_back('-');
    appendTwo(out, day);
    return out;
  }
  if (year > 0) {
    appendFour(out, year);
    if (month > 0 && day > 0) {
      appendTwo(out, month);
      appendTwo(out, day);
    } else if (month > 0) {
      out.push_back('-');
      appendTwo(out, month);
    }
    // A year and a day without its month is written as the year alone.
    return out;
  }
  if (month > 0) {
    out.append("--");
    appendTwo(out, month);
    if (day > 0) appendTwo(out, day);
    return out;
  }
  if (day > 0) {
    out.append("---");
    appendTwo(out, day);
    return out;
  }
  return std::nullopt;
}

namespace {

bool groupMark(char ch) {
  return ch == ' ' || ch == '-' || ch == '.' || ch == '(' || ch == ')' || ch == '/';
}

bool digit(char ch) { return ch >= '0' && ch <= '9'; }

char lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The digits of an extension after its word ("x", "ext", "ext.",
// "extension"; any case), and nothing but blanks after them; none when
// `rest` is no extension.
std::optional<std::string> extensionOf(std::string_view rest) {
  std::size_t at = 0;
  while (at < rest.size() && rest[at] == ' ') ++at;
  rest.remove_prefix(at);
  for (std::string_view word : {"extension", "ext.", "ext", "x"}) {
    if (rest.size() < word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) same = lower(rest[i]) == word[i];
    if (!same) continue;
    std::string_view digits = rest.substr(word.size());
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == ':'))
      digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (digits.empty()) return std::nullopt;
    for (char ch : digits)
      if (!digit(ch)) return std::nullopt;
    return std::string(digits);
  }
  return std::nullopt;
}

}  // namespace

bool dialable(std::string_view phone) {
  for (char ch : phone)
    if (ch != '0' && !groupMark(ch)) return true;
  return false;
}

std::optional<std::string> telUri(std::string_view phone) {
  if (!dialable(phone)) return std::nullopt;
  std::string out = "tel:";
  const std::size_t start = out.size();
  bool separate = false;
  bool anyDigit = false;
  std::string extension;
  for (std::size_t i = 0; i < phone.size(); ++i) {
    const char ch = phone[i];
    if (digit(ch) || ch == '*' || ch == '#' || (ch == '+' && out.size() == start)) {
      if (separate && out.size() > start && out.back() != '+') out.push_back('-');
      separate = false;
      anyDigit = anyDigit || digit(ch);
      out.push_back(ch);
    } else if (groupMark(ch)) {
      separate = true;
    } else {
      // A word after the number is an extension, or the telephone is text.
      std::optional<std::string> digits = extensionOf(phone.substr(i));
      if (!digits || !anyDigit) return std::nullopt;
      extension = std::move(*digits);
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (!extension.empty()) out.append(";ext=").append(extension);
  return out;
}

std::string cardText(const Card& card, Version version, std::chrono::sys_seconds revision) {
  const bool v4 = version == Version::v4;
  std::string out;
  auto line = [&out](std::string_view text) { out.append(foldedLine(text)); };
  line("BEGIN:VCARD");
  line(v4 ? "VERSION:4.0" : "VERSION:3.0");
  line("UID:" + card.uid);
  line("FN:" + escapeText(card.formattedName));
  line("N:" + component(card.surname) + ";" + component(card.givenNames) + ";;" +
       component(card.title) + ";");
  // 3.0 has no GENDER; X-GENDER is the extension its readers take.
  if (card.sex == 'M' || card.sex == 'F')
    line(std::string(v4 ? "GENDER:" : "X-GENDER:") + card.sex);
  if (std::optional<std::string> birth = dateValue(card.birth, version)) line("BDAY:" + *birth);
  if (v4 && card.anniversary)
    if (std::optional<std::string> day = dateValue(*card.anniversary, version))
      line("ANNIVERSARY:" + *day);
  if (!card.addressLines.empty()) {
    const std::string street = ":;;" + listComponent(card.addressLines) + ";;;;";
    if (v4) {
      line("ADR;TYPE=home;LABEL=" + quotedParameter(joined(card.addressLines, '\n')) + street);
    } else {
      line("ADR;TYPE=home" + street);
      line("LABEL;TYPE=home:" + escapeText(joined(card.addressLines, '\n')));
    }
  }
  if (dialable(card.phone)) {
    // A telephone that is no clean number is kept whole, as text.
    const std::optional<std::string> uri = v4 ? telUri(card.phone) : std::nullopt;
    if (uri)
      line("TEL;VALUE=uri;TYPE=home:" + *uri);
    else
      line(std::string(v4 ? "TEL;VALUE=text;TYPE=home:" : "TEL;TYPE=home:") +
           escapeText(card.phone));
  }
  if (v4 && !card.spouseUid.empty()) line("RELATED;TYPE=spouse:" + card.spouseUid);
  line("REV:" + revisionText(revision, version));
  line("END:VCARD");
  return out;
}

}  // namespace vestrope::formats::vcard
