#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "db/records.h"

namespace vestrope {

// The columns a line can have, in the order they stand in it. Which of
// them a line has depends on the flags of the run and the ADDRESS layout.
enum class Column : std::uint8_t {
  id,
  parent1Id,
  parent2Id,
  spouseId,
  title,
  surname,
  givenNames,
  birthDate,
  birthPlace,
  deathDate,
  deathPlace,
  spouseGivenNames,
  spouseBirthDate,
  spouseBirthPlace,
  spouseDeathDate,
  spouseDeathPlace,
  marriageDate,
  marriagePlace,
  phone,
  address1,
  address2,
  address3,
  address4,
  address5,
  address6,
};
inline constexpr std::size_t kColumnCount = 25;

// The column's stable name outside the MailMerge file ("parent1_id").
std::string_view columnName(Column column);

// Where the line builder puts a line, column by column, each with its
// form: what a format makes of them is its own business.
class ColumnSink {
 public:
  virtual ~ColumnSink() = default;
  virtual void beginLine() = 0;
  virtual void number(Column column, std::int16_t value) = 0;
  // The value as it stands between the MailMerge file's quotes: already
  // cut at its first double blank.
  virtual void text(Column column, std::string_view value) = 0;
  // A date whose year or month-and-day word is above 0.
  virtual void date(Column column, const db::StoredDate& value) = 0;
  // A text column with nothing in it: a date not recorded, or a column of
  // a spouse, marriage or address the line does not have.
  virtual void emptyText(Column column) = 0;
  virtual void endLine() = 0;
};

// A format: makes the bytes of each line, which the run then writes. A
// format may have bytes before the first line and after the last.
class LineFormat : public ColumnSink {
 public:
  // The whole line just ended, line end included.
  const std::string& line() const { return line_; }
  // Before the first line; `columns` are those of every line of the run.
  virtual std::string head(std::span<const Column> columns) {
    (void)columns;
    return {};
  }
  virtual std::string tail() { return {}; }

 protected:
  std::string line_;
};

// F4's file: numbers and dates bare, texts in double quotes with nothing
// escaped, one comma between columns, CR LF at the end.
class MailMergeFormat final : public LineFormat {
 public:
  MailMergeFormat() { line_.reserve(1024); }
  void beginLine() override {
    line_.clear();
    first_ = true;
  }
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
  bool first_ = true;
};

}  // namespace vestrope
