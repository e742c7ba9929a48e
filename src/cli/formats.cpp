/*
 * Builds the text of CSV, TSV and JSON exports, one line at a time in `line_`. A caller takes
 * head, then for each line calls beginLine, one value method for each column and endLine, and
 * takes tail at the end. Separators are written ahead of a value or object, which is why the
 * first-of-its-kind flags must be reset or kept as they are here.
 */
#include "cli/formats.h"

#include "platform/machine/cp437.h"

namespace vestrope::cli {

namespace {

// For the digits 19850704, position 4 gives 7 and position 6 gives 4.
int twoDigits(const DateBuffer& d, std::size_t at) { return (d[at] - '0') * 10 + (d[at + 1] - '0'); }

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int month, int year) {
  // The month must be 1 to 12, as it indexes the array; appendIsoDate makes sure of that before it
  // calls.
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// Stored bytes through the code page, or `utf8` as it is.
void appendJsonString(std::string& out, std::string_view bytes, bool utf8 = false) {
  out.push_back('"');
  for (char ch : bytes) {
    if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      // Only the quote and the backslash need an escape, because stored control bytes become
      // glyphs below.
      out.push_back(ch);
    } else if (utf8) {
      // What the screen shows holds no control character.
      out.push_back(ch);
    } else {
      out.append(platform::shownUtf8(static_cast<std::uint8_t>(ch)));
    }
  }
  out.push_back('"');
}

void appendDate(std::string& out, const db::StoredDate& value, DateStyle style) {
  const DateBuffer digits = formatDate(value.year, value.monthDay);
  if (style == DateStyle::iso)
    appendIsoDate(out, digits);
  else
    out.append(viewOf(digits));
}

}  // namespace

void appendIsoDate(std::string& out, const DateBuffer& digits) {
  const std::string_view all = viewOf(digits);
  const int year = twoDigits(digits, 0) * 100 + twoDigits(digits, 2);
  const int month = twoDigits(digits, 4);
  const int day = twoDigits(digits, 6);
  // The order of the tests guards daysIn: month 0 passes only with day 0, and day 0 skips the
  // call. 19850700 is valid and gives 1985-07; 19000229 is not, as 1900 was no leap year, and
  // stays as eight digits.
  const bool valid = year > 0 && month <= 12 && (month > 0 || day == 0) &&
                     (day == 0 || day <= daysIn(month, year));
  if (!valid) {
    out.append(all);
    return;
  }
  out.append(all.substr(0, 4));
  if (month == 0) return;
  out.push_back('-');
  out.append(all.substr(4, 2));
  if (day == 0) return;
  out.push_back('-');
  out.append(all.substr(6, 2));
}

CsvFormat::CsvFormat(DateStyle dates, bool header, bool byteOrderMark, Separation separation)
    : dates_(dates), header_(header), byteOrderMark_(byteOrderMark), separation_(separation) {
  // Clearing the line keeps this room, so usual lines need no new allocation.
  line_.reserve(2048);
}

std::string CsvFormat::head(std::span<const Column> columns) {
  std::string out;
  // The mark goes out even when the header row is turned off.
  if (byteOrderMark_) out.append("\xEF\xBB\xBF");
  if (!header_) return out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out.push_back(separation_.delimiter);
    out.append(columnName(columns[i]));
  }
  out.append(separation_.lineEnd);
  return out;
}

void CsvFormat::beginLine() {
  line_.clear();
  first_ = true;
}

void CsvFormat::number(Column, std::int16_t value) {
  separate();
  appendDigits(line_, value);
}

// A delimiter below the blank is a tab, which a text shows as its glyph.
bool CsvFormat::needsQuotes(std::string_view value) const {
  if (!separation_.quoting) return false;
  // Looked for before the delimiter, so a double quote leads to quoting in TSV as well.
  if (value.find('"') != std::string_view::npos) return true;
  return static_cast<unsigned char>(separation_.delimiter) >= 0x20 &&
         value.find(separation_.delimiter) != std::string_view::npos;
}

void CsvFormat::text(Column, std::string_view value) { field(value, false); }

void CsvFormat::shownText(Column, std::string_view utf8) { field(utf8, true); }

void CsvFormat::field(std::string_view value, bool utf8) {
  separate();
  if (!needsQuotes(value)) {
    if (utf8)
      line_.append(value);
    else
      platform::appendShown(line_, value);
    return;
  }
  line_.push_back('"');
  for (char ch : value) {
    // The quote is written twice: a "b" becomes "a ""b""".
    if (ch == '"') line_.push_back('"');
    if (utf8)
      line_.push_back(ch);
    else
      line_.append(platform::shownUtf8(static_cast<std::uint8_t>(ch)));
  }
  line_.push_back('"');
}

void CsvFormat::date(Column, const db::StoredDate& value) {
  separate();
  appendDate(line_, value, dates_);
}

// The delimiter alone keeps the later fields in their columns.
void CsvFormat::emptyText(Column) { separate(); }

JsonFormat::JsonFormat(DateStyle dates, bool array) : dates_(dates), array_(array) {
  line_.reserve(4096);
}

std::string JsonFormat::head(std::span<const Column>) { return array_ ? "[" : ""; }

std::string JsonFormat::tail() {
  if (!array_) return {};
  // Without any line the array is "[]"; otherwise the bracket gets a line of its own.
  return anyLine_ ? "\n]\n" : "]\n";
}

void JsonFormat::beginLine() {
  line_.clear();
  // The comma stands before each object but the first, so none is left after the last. `anyLine_`
  // lasts across lines, while `firstMember_` starts anew with each object.
  if (array_) line_.append(anyLine_ ? ",\n" : "\n");
  anyLine_ = true;
  line_.push_back('{');
  firstMember_ = true;
}

void JsonFormat::member(Column column) {
  if (!firstMember_) line_.push_back(',');
  firstMember_ = false;
  line_.push_back('"');
  line_.append(columnName(column));
  line_.append("\":");
}

void JsonFormat::number(Column column, std::int16_t value) {
  member(column);
  appendDigits(line_, value);
}

void JsonFormat::text(Column column, std::string_view value) {
  member(column);
  appendJsonString(line_, value);
}

void JsonFormat::shownText(Column column, std::string_view utf8) {
  member(column);
  appendJsonString(line_, utf8, true);
}

void JsonFormat::date(Column column, const db::StoredDate& value) {
  member(column);
  line_.push_back('"');
  appendDate(line_, value, dates_);
  line_.push_back('"');
}

void JsonFormat::emptyText(Column column) {
  member(column);
  line_.append("\"\"");
}

void JsonFormat::endLine() {
  line_.push_back('}');
  // In an array the next beginLine or the tail supplies the line break.
  if (!array_) line_.push_back('\n');
}

}  // namespace vestrope::cli
