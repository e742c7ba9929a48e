/*
 * Feeds values straight to the CSV and JSON formats, with no database or command line, and
 * compares the bytes that come out. A format is used in a fixed order: the head, then for each
 * line a begin, its values and an end, and last the tail. The formats keep the line being built,
 * so the date test makes new ones for each case.
 */
#include "cli/formats.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export/export_fixture.h"

namespace vestrope {
namespace {

using cli::CsvFormat;
using cli::DateStyle;
using cli::JsonFormat;

// One line of a title and a surname through a format.
template <class Format>
std::string lineOf(Format& format, std::string_view surname) {
  format.beginLine();
  format.number(Column::id, 7);
  format.text(Column::surname, surname);
  format.emptyText(Column::givenNames);
  format.endLine();
  return format.line();
}

// The bytes are text as stored, one byte to a character in a DOS code page; csv and json hold the
// expected value in UTF-8, with any quotes the format adds.
struct TextCase {
  std::string bytes;
  std::string csv;
  std::string json;
};

TEST(CliFormats, TextsAreQuotedAndEscapedAsEachFormatNeeds) {
  const std::vector<TextCase> cases = {
      {"Smith", "Smith", "\"Smith\""},
      {"Smith, Jr.", "\"Smith, Jr.\"", "\"Smith, Jr.\""},
      {"O\"Neil", "\"O\"\"Neil\"", "\"O\\\"Neil\""},
      {"a\rb\nc", "\"a\rb\nc\"", "\"a\\u000db\\u000ac\""},
      {"M\x81ller", "M\xC3\xBCller", "\"M\xC3\xBCller\""},        // ü
      {"Ren\x82", "Ren\xC3\xA9", "\"Ren\xC3\xA9\""},              // é
      {"\x92r\x94", "\xC3\x86r\xC3\xB6", "\"\xC3\x86r\xC3\xB6\""},  // Ærö
      {"x\x01y\x1B", "x\x01y\x1B", "\"x\\u0001y\\u001b\""},       // control bytes keep their value
      {"back\\slash", "back\\slash", "\"back\\\\slash\""},
      {"", "", "\"\""},
  };
  for (const TextCase& c : cases) {
    CsvFormat csv(DateStyle::iso, true, false);
    EXPECT_EQ(lineOf(csv, c.bytes), "7," + c.csv + ",\r\n") << c.bytes;
    JsonFormat jsonl(DateStyle::iso, false);
    EXPECT_EQ(lineOf(jsonl, c.bytes),
              "{\"id\":7,\"surname\":" + c.json + ",\"given_names\":\"\"}\n")
        << c.bytes;
  }
}

TEST(CliFormats, HeadsAndTails) {
  const std::vector<Column> columns = {Column::id, Column::title, Column::address6};
  CsvFormat plain(DateStyle::iso, true, false);
  EXPECT_EQ(plain.head(columns), "id,title,address6\r\n");
  CsvFormat bare(DateStyle::iso, false, true);
  EXPECT_EQ(bare.head(columns), "\xEF\xBB\xBF");

  JsonFormat array(DateStyle::iso, true);
  EXPECT_EQ(array.head(columns) + array.tail(), "[]\n");
  JsonFormat two(DateStyle::iso, true);
  // The newline after the opening bracket and the comma between objects depend on what follows: no
  // lines give [] on one line, while two give a comma after the first object only.
  std::string all = two.head(columns);
  all += lineOf(two, "A");
  all += lineOf(two, "B");
  all += two.tail();
  EXPECT_EQ(all,
            "[\n{\"id\":7,\"surname\":\"A\",\"given_names\":\"\"},\n"
            "{\"id\":7,\"surname\":\"B\",\"given_names\":\"\"}\n]\n");
}

struct DateCase {
  db::StoredDate date;
  std::string iso;
};

TEST(CliFormats, IsoDatesWithReducedPrecisionAndTheDigitsForWhatIsNoDate) {
  // The second number is month times 100 plus day, so 312 is 12 March, 300 is March with no day
  // and 0 is the year alone. What is no real date keeps its eight digits: month 13, day 99, 31
  // April, or 29 February in 1900, which was no leap year. Only the last four digits of a year
  // count, so 12345 gives 2345, and a negative month and day count as none.
  const std::vector<DateCase> cases = {
      {{1850, 312}, "1850-03-12"}, {{1850, 300}, "1850-03"},   {{1850, 0}, "1850"},
      {{1850, 1300}, "18501300"},  {{1850, 399}, "18500399"},  {{0, 312}, "00000312"},
      {{1850, 7}, "18500007"},     {{1900, 229}, "19000229"},  {{2000, 229}, "2000-02-29"},
      {{1904, 229}, "1904-02-29"}, {{1850, 431}, "18500431"},  {{12345, 101}, "2345-01-01"},
      {{5, 1231}, "0005-12-31"},   {{1850, -312}, "1850"},
  };
  for (const DateCase& c : cases) {
    CsvFormat csv(DateStyle::iso, true, false);
    // The line is read without endLine, so it holds the date alone, with no CRLF and, in JSON, no
    // closing brace.
    csv.beginLine();
    csv.date(Column::birthDate, c.date);
    EXPECT_EQ(csv.line(), c.iso) << c.date.year << "/" << c.date.monthDay;
    JsonFormat digits(DateStyle::digits, false);
    digits.beginLine();
    digits.date(Column::birthDate, c.date);
    EXPECT_EQ(digits.line(),
              "{\"birth_date\":\"" + std::string(viewOf(formatDate(c.date.year, c.date.monthDay))) +
                  "\"")
        << c.date.year << "/" << c.date.monthDay;
  }
}

}  // namespace
}  // namespace vestrope
