#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "export/export_columns.h"
#include "export/value_format.h"

namespace vestrope::cli {

enum class DateStyle { iso, digits };

// The MailMerge file's eight date digits as ISO 8601: YYYY-MM-DD, YYYY-MM
// when the day is 0, YYYY when month and day are 0. Digits that are no
// such date (month 13, day 99, a month without a year) stay as they are.
void appendIsoDate(std::string& out, const DateBuffer& digits);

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
class CsvFormat final : public LineFormat {
 public:
  CsvFormat(DateStyle dates, bool header, bool byteOrderMark, Separation separation = {});
  std::string head(std::span<const Column> columns) override;
  void beginLine() override;
  void number(Column column, std::int16_t value) override;
  void text(Column column, std::string_view value) override;
  void date(Column column, const db::StoredDate& value) override;
  void emptyText(Column column) override;
  void shownText(Column column, std::string_view utf8) override;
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

// One object a line of the column names; `array` puts the objects in one
// JSON array (one object a line inside it), otherwise JSON Lines. Texts
// are as the screen shows them, so no string holds a control character.
class JsonFormat final : public LineFormat {
 public:
  JsonFormat(DateStyle dates, bool array);
  std::string head(std::span<const Column> columns) override;
  std::string tail() override;
  void beginLine() override;
  void number(Column column, std::int16_t value) override;
  void text(Column column, std::string_view value) override;
  void date(Column column, const db::StoredDate& value) override;
  void emptyText(Column column) override;
  void shownText(Column column, std::string_view utf8) override;
  void endLine() override;

 private:
  void member(Column column);
  DateStyle dates_;
  bool array_;
  bool firstMember_ = true;
  bool anyLine_ = false;
};

}  // namespace vestrope::cli
