/*
 * Builds each exported line as one JSON object in line_, which beginLine empties and endLine
 * closes. Between the two, the value methods go through member() for the comma and key, then
 * append their value. In array mode separators stand before an object, so no step needs to know
 * which line is the last.
 */
#include "formats/json.h"

#include "platform/machine/cp437.h"

namespace vestrope::formats {

namespace {

// Stored bytes through the code page, or `utf8` as it is.
void appendJsonString(std::string& out, std::string_view bytes, bool utf8 = false) {
  out.push_back('"');
  for (char ch : bytes) {
    if (ch == '"' || ch == '\\') {
      // Escaped in both modes, as a bare quote would end the string: a"b becomes a\"b.
      out.push_back('\\');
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

}  // namespace

JsonFormat::JsonFormat(DateStyle dates, bool array) : dates_(dates), array_(array) {
  line_.reserve(4096);
}

std::string JsonFormat::head(std::span<const exporting::Column>) { return array_ ? "[" : ""; }

std::string JsonFormat::tail() {
  if (!array_) return {};
  // With no lines, head and tail together give "[]".
  return anyLine_ ? "\n]\n" : "]\n";
}

void JsonFormat::beginLine() {
  line_.clear();
  if (array_) line_.append(anyLine_ ? ",\n" : "\n");
  anyLine_ = true;
  line_.push_back('{');
  firstMember_ = true;
}

// The column name goes in unescaped, so it must hold no quote or backslash.
void JsonFormat::member(exporting::Column column) {
  if (!firstMember_) line_.push_back(',');
  firstMember_ = false;
  line_.push_back('"');
  line_.append(exporting::columnName(column));
  line_.append("\":");
}

void JsonFormat::number(exporting::Column column, std::int16_t value) {
  member(column);
  exporting::appendDigits(line_, value);
}

void JsonFormat::text(exporting::Column column, std::string_view value) {
  member(column);
  appendJsonString(line_, value);
}

void JsonFormat::shownText(exporting::Column column, std::string_view utf8) {
  member(column);
  appendJsonString(line_, utf8, true);
}

// Whatever appendDate writes is quoted here but not escaped.
void JsonFormat::date(exporting::Column column, const db::StoredDate& value) {
  member(column);
  line_.push_back('"');
  appendDate(line_, value, dates_);
  line_.push_back('"');
}

void JsonFormat::emptyText(exporting::Column column) {
  member(column);
  line_.append("\"\"");
}

void JsonFormat::endLine() {
  line_.push_back('}');
  // In array mode the line break comes from the next beginLine or from tail.
  if (!array_) line_.push_back('\n');
}

std::unique_ptr<exporting::LineFormat> makeJson(const FormatChoices& choices) {
  return std::make_unique<JsonFormat>(choices.dates, true);
}

std::unique_ptr<exporting::LineFormat> makeJsonLines(const FormatChoices& choices) {
  return std::make_unique<JsonFormat>(choices.dates, false);
}

}  // namespace vestrope::formats
