#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "export/export_columns.h"
#include "export/value_format.h"
#include "formats/dates.h"
#include "formats/format.h"

namespace vestrope::formats {

// How the fields of a line are parted and the line ended.
struct Separation {
  char delimiter = ',';
  // A field that holds the delimiter or a double quote is quoted. A text
  // shows a tab, CR or LF as its glyph, so none is ever inside a field,
  // and TSV quotes a field for its double quote alone: the tab-separated
  // readers of spreadsheets and scripting languages take a field that
  // begins with one as quoted, and an unclosed quote would swallow the
  // tabs and lines after it.
  bool quoting = true;
  std::string_view lineEnd = "\r\n";
};
inline constexpr Separation kTabSeparated{'\t', true, "\n"};

// RFC 4180 (or with another delimiter, or TSV): UTF-8, a header row of
// the column names; a field is quoted when it holds the delimiter or a
// double quote, and a double quote inside is doubled. Numbers are never
// quoted. Texts are as the screen shows them: no control byte is written.
class CsvFormat final : public exporting::LineFormat {
 public:
  CsvFormat(DateStyle dates, bool header, bool byteOrderMark, Separation separation = {});
  std::string head(std::span<const exporting::Column> columns) override;
  void beginLine() override;
  void number(exporting::Column column, std::int16_t value) override;
  void text(exporting::Column column, std::string_view value) override;
  void date(exporting::Column column, const db::StoredDate& value) override;
  void emptyText(exporting::Column column) override;
  void shownText(exporting::Column column, std::string_view utf8) override;
  void endLine() override { line_.append(separation_.lineEnd); }

 private:
  void separate() {
    if (!first_) line_.push_back(separation_.delimiter);
    first_ = false;
  }
  bool needsQuotes(std::string_view value) const;
  // Stored bytes through the code page, or UTF-8 as it is; quoted as
  // needsQuotes says.
  void field(std::string_view value, bool utf8);
  DateStyle dates_;
  bool header_;
  bool byteOrderMark_;
  Separation separation_;
  bool first_ = true;
};

// The table's CSV (RFC 4180, or another delimiter) and TSV.
std::unique_ptr<exporting::LineFormat> makeCsv(const FormatChoices& choices);
std::unique_ptr<exporting::LineFormat> makeTsv(const FormatChoices& choices);

// The filter option LibreOffice's --infilter takes for a csv or tsv file
// of these columns ("CSV:44,34,76,1,1/1/2/2/..."): the separator, the
// double quote, UTF-8, from the first line, and every column but the IDs
// read as text, so that a postcode, a telephone or a date of digits keeps
// its leading zeros.
std::string calcFilterText(char delimiter, std::span<const exporting::Column> columns);

}  // namespace vestrope::formats
