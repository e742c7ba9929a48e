#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "db/records.h"

namespace vestrope::exporting {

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
  // A mailing's first label line, after every column of F4's; never in
  // the MailMerge file.
  nameLine,
};
inline constexpr std::size_t kColumnCount = 26;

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
  // The same bytes, wherever the format keeps them.
  virtual std::string_view lineBytes() const { return line_; }
  // Before the first line; `columns` are those of every line of the run.
  virtual std::string head(std::span<const Column> columns) {
    (void)columns;
    return {};
  }
  virtual std::string tail() { return {}; }
  // A text already in UTF-8 as the screen shows it, written as it is.
  virtual void shownText(Column column, std::string_view utf8) { text(column, utf8); }

 protected:
  std::string line_;
};

// F4's file: numbers and dates bare, texts in double quotes with nothing
// escaped, one comma between columns, CR LF at the end. The line is built
// with a cursor into a buffer that only ever grows, and handed out by
// lineBytes() where it was built, with no copy.
class MailMergeFormat final : public LineFormat {
 public:
  MailMergeFormat() { work_.resize(kStartLength); }
  void beginLine() override { used_ = 0; }
  void number(Column column, std::int16_t value) override;
  void text(Column column, std::string_view value) override;
  void date(Column column, const db::StoredDate& value) override;
  void emptyText(Column column) override;
  void endLine() override;
  std::string_view lineBytes() const override { return {work_.data(), used_}; }
  // The line is never copied into line_.
  const std::string& line() const = delete;

 private:
  static constexpr std::size_t kStartLength = 2048;
  // Room for `bytes` more bytes and the comma before them; the cursor.
  char* room(std::size_t bytes) {
    if (used_ + bytes + 1 > work_.size()) work_.resize(2 * (used_ + bytes + 1));
    char* at = work_.data() + used_;
    if (used_ != 0) *at++ = ',';
    return at;
  }
  void advance(char* end) { used_ = static_cast<std::size_t>(end - work_.data()); }
  std::string work_;
  std::size_t used_ = 0;
};

}  // namespace vestrope::exporting
