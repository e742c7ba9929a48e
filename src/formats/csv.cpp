/*
 * Builds one delimited text line at a time in line_, for both CSV and TSV, which differ only in
 * the Separation they pass in. beginLine must come first to empty the buffer, then one call per
 * column in column order, then endLine. Each column call starts with separate(), which uses first_
 * to put delimiters between fields but not before the first.
 */
#include "formats/csv.h"

#include "platform/machine/cp437.h"

namespace vestrope::formats {

CsvFormat::CsvFormat(DateStyle dates, bool header, bool byteOrderMark, Separation separation)
    : dates_(dates), header_(header), byteOrderMark_(byteOrderMark), separation_(separation) {
  line_.reserve(2048);
}

// The byte order mark goes out even without a header row. With neither, the string is empty and
// the export run writes nothing for it.
std::string CsvFormat::head(std::span<const exporting::Column> columns) {
  std::string out;
  if (byteOrderMark_) out.append("\xEF\xBB\xBF");
  if (!header_) return out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out.push_back(separation_.delimiter);
    out.append(exporting::columnName(columns[i]));
  }
  out.append(separation_.lineEnd);
  return out;
}

void CsvFormat::beginLine() {
  line_.clear();
  first_ = true;
}

void CsvFormat::number(exporting::Column, std::int16_t value) {
  separate();
  exporting::appendDigits(line_, value);
}

// A delimiter below the blank is a tab, which a text shows as its glyph.
bool CsvFormat::needsQuotes(std::string_view value) const {
  if (!separation_.quoting) return false;
  if (value.find('"') != std::string_view::npos) return true;
  return static_cast<unsigned char>(separation_.delimiter) >= 0x20 &&
         value.find(separation_.delimiter) != std::string_view::npos;
}

void CsvFormat::text(exporting::Column, std::string_view value) { field(value, false); }

void CsvFormat::shownText(exporting::Column, std::string_view utf8) { field(utf8, true); }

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
  // Going byte by byte is sound for UTF-8 too, since the bytes of a multi-byte character are all
  // above 0x7F and cannot match a quote. The value a"b comes out as "a""b".
  for (char ch : value) {
    if (ch == '"') line_.push_back('"');
    if (utf8)
      line_.push_back(ch);
    else
      line_.append(platform::shownUtf8(static_cast<std::uint8_t>(ch)));
  }
  line_.push_back('"');
}

void CsvFormat::date(exporting::Column, const db::StoredDate& value) {
  separate();
  appendDate(line_, value, dates_);
}

// The delimiter is still needed, or every later value would move one column to the left.
void CsvFormat::emptyText(exporting::Column) { separate(); }

std::unique_ptr<exporting::LineFormat> makeCsv(const FormatChoices& choices) {
  return std::make_unique<CsvFormat>(choices.dates, choices.header, choices.byteOrderMark,
                                     Separation{choices.delimiter, true, "\r\n"});
}

// The delimiter in `choices` has no effect here; kTabSeparated fixes the tab and the bare LF.
std::unique_ptr<exporting::LineFormat> makeTsv(const FormatChoices& choices) {
  return std::make_unique<CsvFormat>(choices.dates, choices.header, choices.byteOrderMark,
                                     kTabSeparated);
}

std::string calcFilterText(char delimiter, std::span<const exporting::Column> columns) {
  // The cast keeps a delimiter above 0x7F from printing as a negative number where char is signed;
  // a semicolon gives 59.
  std::string out = "CSV:" + std::to_string(static_cast<unsigned char>(delimiter)) + ",34,76,1,";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const exporting::Column c = columns[i];
    const bool number = c == exporting::Column::id || c == exporting::Column::parent1Id ||
                        c == exporting::Column::parent2Id || c == exporting::Column::spouseId;
    if (i > 0) out.push_back('/');
    // 1 the standard format, 2 text.
    out.append(std::to_string(i + 1)).append(number ? "/1" : "/2");
  }
  return out;
}

}  // namespace vestrope::formats
