#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "export/export_columns.h"
#include "export/value_format.h"

namespace vestrope::cli {

enum class DateStyle { iso, digits };

// Bytes of the database as UTF-8, through the suite's text table: ASCII,
// code page 437 for 0x80-0xFF, a control byte as the code point of its
// value.
void appendUtf8(std::string& out, std::string_view bytes);

// The MailMerge file's eight date digits as ISO 8601: YYYY-MM-DD, YYYY-MM
// when the day is 0, YYYY when month and day are 0. Digits that are no
// such date (month 13, day 99, a month without a year) stay as they are.
void appendIsoDate(std::string& out, const DateBuffer& digits);

// RFC 4180: UTF-8, CR LF, a header row of the column names; a field is
// quoted when it holds a comma, a double quote, CR or LF, and a double
// quote inside is doubled. Numbers are never quoted.
class CsvFormat final : public LineFormat {
 public:
  CsvFormat(DateStyle dates, bool header, bool byteOrderMark);
  std::string head(std::span<const Column> columns) override;
  void beginLine() override;
  void number(Column column, std::int16_t value) override;
  void text(Column column, std::string_view value) override;
  void date(Column column, const db::StoredDate& value) override;
  void emptyText(Column column) override;
  void endLine() override { line_.append("\r\n"); }

 private:
  void separate() {
    if (!first_) line_.push_back(',');
    first_ = false;
  }
  DateStyle dates_;
  bool header_;
  bool byteOrderMark_;
  bool first_ = true;
};

// One object a line of the column names; `array` puts the objects in one
// JSON array (one object a line inside it), otherwise JSON Lines.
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
  void endLine() override;

 private:
  void member(Column column);
  DateStyle dates_;
  bool array_;
  bool firstMember_ = true;
  bool anyLine_ = false;
};

}  // namespace vestrope::cli
