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
  // CSV quotes a field that holds the delimiter or a double quote. TSV
  // has no quoting and needs none: a text shows a tab, CR or LF as its
  // glyph, so none is ever inside a field.
  bool quoting = true;
  std::string_view lineEnd = "\r\n";
};
inline constexpr Separation kTabSeparated{'\t', false, "\n"};

// RFC 4180 (or with another delimiter, or TSV): UTF-8, a header row of
// the column names; a field is quoted when it holds the delimiter or a
// double quote, and a double quote inside is doubled. Numbers are never
// quoted. Texts are as the screen shows them: no control byte is written.
class CsvFormat final : public LineFormat {
 public:
  CsvFormat(DateStyle dates, bool header, bool byteOrderMark, Separation separation = {});
  std::string head(std::span<const Column> columns) override;
  void beginLine() override;
  void number(Column column, std::int16_t value) override;
  void text(Column column, std::string_view value) override;
  void date(Column column, const db::StoredDate& value) override;
  void emptyText(Column column) override;
  void endLine() override { line_.append(separation_.lineEnd); }

 private:
  void separate() {
    if (!first_) line_.push_back(separation_.delimiter);
    first_ = false;
  }
  bool needsQuotes(std::string_view value) const;
  DateStyle dates_;
  bool header_;
  bool byteOrderMark_;
  Separation separation_;
  bool first_ = true;
};

// The table's CSV (RFC 4180, or another delimiter) and TSV.
std::unique_ptr<LineFormat> makeCsv(const FormatChoices& choices);
std::unique_ptr<LineFormat> makeTsv(const FormatChoices& choices);

}  // namespace vestrope::formats
