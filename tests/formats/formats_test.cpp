/*
 * Feeds columns straight to the CSV and JSON formats, without a database or an export run, and
 * compares the text they build byte for byte. A line is made by beginLine, then one call per
 * column, then endLine, and read back with line(). The tests cover code page 437 text turned into
 * UTF-8 with each format's quoting, other delimiters, what stands before and after the lines, and
 * dates. The expected strings spell out UTF-8 as hex escapes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "formats/csv.h"
#include "formats/json.h"

namespace vestrope {
namespace {

using formats::CsvFormat;
using formats::DateStyle;
using formats::JsonFormat;

// One line of a title and a surname through a format.
template <class Format>
std::string lineOf(Format& format, std::string_view surname) {
  // Starts the line afresh, so one format can be used for several lines in turn. The empty given
  // names come last on purpose: in CSV they show as a closing delimiter with nothing after it, as
  // in "7,Smith,".
  format.beginLine();
  format.number(exporting::Column::id, 7);
  format.text(exporting::Column::surname, surname);
  format.emptyText(exporting::Column::givenNames);
  format.endLine();
  return format.line();
}

// The input is in code page 437, the two results in UTF-8. The JSON text includes its surrounding
// quotes; the CSV text has them only where the field needs them.
struct TextCase {
  std::string bytes;
  std::string csv;
  std::string json;
};

// Every text is as the screen shows it: a control byte (CR and LF too)
// as code page 437's glyph, NUL as a blank, so that no raw control byte
// reaches a spreadsheet or a terminal.
TEST(CliFormats, TextsAreQuotedAndEscapedAsEachFormatNeeds) {
  // Some literals are split before a "b" because a hex escape takes in every hex digit that
  // follows: "\x99b" would be one escape. The text with a NUL is given its length, 4, since it
  // would otherwise end at the NUL.
  const std::vector<TextCase> cases = {
      {"Smith", "Smith", "\"Smith\""},
      {"Smith, Jr.", "\"Smith, Jr.\"", "\"Smith, Jr.\""},
      {"O\"Neil", "\"O\"\"Neil\"", "\"O\\\"Neil\""},
      {"M\x81ller", "M\xC3\xBCller", "\"M\xC3\xBCller\""},          // ü
      {"Ren\x82", "Ren\xC3\xA9", "\"Ren\xC3\xA9\""},                // é
      {"\x92r\x94", "\xC3\x86r\xC3\xB6", "\"\xC3\x86r\xC3\xB6\""},  // Ærö
      // CR LF as ♪◙, which need no quotes; ☺ and ←; a NUL as a blank; ⌂.
      {"a\r\nb",
       "a\xE2\x99\xAA\xE2\x97\x99"
       "b",
       "\"a\xE2\x99\xAA\xE2\x97\x99"
       "b\""},
      {"x\x01y\x1B", "x\xE2\x98\xBAy\xE2\x86\x90", "\"x\xE2\x98\xBAy\xE2\x86\x90\""},
      {std::string("n\0l\x7F", 4), "n l\xE2\x8C\x82", "\"n l\xE2\x8C\x82\""},
      {"tab\there", "tab\xE2\x97\x8Bhere", "\"tab\xE2\x97\x8Bhere\""},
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

// The delimiter is what a field is quoted for, and a double quote; TSV's
// texts never hold its tab or line end, so a double quote alone quotes
// there, begun, inside or unclosed.
TEST(CliFormats, OtherDelimitersAndTabSeparatedValues) {
  struct Case {
    formats::Separation separation;
    std::string text;
    std::string line;
  };
  // Quoting follows the delimiter in use: "Smith, Jr." stays bare between semicolons, while
  // "Smith; Jr." is quoted. A tab has become a glyph by then and asks for no quotes. A text that
  // begins with a quote, "Old, comes out with three in front, one opening the field and two for
  // the doubled quote, and one to close it.
  const std::vector<Case> cases = {
      {{';', true, "\r\n"}, "Smith, Jr.", "7;Smith, Jr.;\r\n"},
      {{';', true, "\r\n"}, "Smith; Jr.", "7;\"Smith; Jr.\";\r\n"},
      {{' ', true, "\r\n"}, "Ann Lee", "7 \"Ann Lee\" \r\n"},
      {{'\t', true, "\r\n"},
       "a\tb",
       "7\ta\xE2\x97\x8B"
       "b\t\r\n"},
      {formats::kTabSeparated, "a\tb, d",
       "7\ta\xE2\x97\x8B"
       "b, d\t\n"},
      {formats::kTabSeparated, "a\tb \"c\", d",
       "7\t\"a\xE2\x97\x8B"
       "b \"\"c\"\", d\"\t\n"},
      {formats::kTabSeparated, "\"Old", "7\t\"\"\"Old\"\t\n"},
      {formats::kTabSeparated, "\"Old Manse\"", "7\t\"\"\"Old Manse\"\"\"\t\n"},
  };
  for (const Case& c : cases) {
    CsvFormat format(DateStyle::iso, true, false, c.separation);
    EXPECT_EQ(lineOf(format, c.text), c.line) << c.text;
  }
  CsvFormat tsv(DateStyle::iso, true, false, formats::kTabSeparated);
  const std::vector<exporting::Column> columns = {exporting::Column::id, exporting::Column::title};
  EXPECT_EQ(tsv.head(columns), "id\ttitle\n");
}

TEST(CliFormats, HeadsAndTails) {
  const std::vector<exporting::Column> columns = {exporting::Column::id, exporting::Column::title,
                                                  exporting::Column::address6};
  // The second argument asks for the column names and the third for the UTF-8 byte order mark;
  // with the names off and the mark on, the head is those three bytes alone.
  CsvFormat plain(DateStyle::iso, true, false);
  EXPECT_EQ(plain.head(columns), "id,title,address6\r\n");
  CsvFormat bare(DateStyle::iso, false, true);
  EXPECT_EQ(bare.head(columns), "\xEF\xBB\xBF");

  JsonFormat array(DateStyle::iso, true);
  EXPECT_EQ(array.head(columns) + array.tail(), "[]\n");
  // One object has to serve the whole array, in the order head, lines, tail: the comma stands
  // between two objects and not after the last, and an array without lines closes as "[]".
  JsonFormat two(DateStyle::iso, true);
  std::string all = two.head(columns);
  all += lineOf(two, "A");
  all += lineOf(two, "B");
  all += two.tail();
  EXPECT_EQ(all,
            "[\n{\"id\":7,\"surname\":\"A\",\"given_names\":\"\"},\n"
            "{\"id\":7,\"surname\":\"B\",\"given_names\":\"\"}\n]\n");
}

// monthDay holds month times 100 plus day, so 312 is 12 March, 300 is March without a day and 0 is
// the year alone.
struct DateCase {
  db::StoredDate date;
  std::string iso;
};

TEST(CliFormats, IsoDatesWithReducedPrecisionAndTheDigitsForWhatIsNoDate) {
  // What can't be a date falls back to eight digits: 399 has no such day, 7 has a day but no
  // month, and 1900 was no leap year though 2000 was. A year keeps its last four digits, 12345
  // giving 2345, and a negative monthDay counts as 0, leaving just the year.
  const std::vector<DateCase> cases = {
      {{1850, 312}, "1850-03-12"}, {{1850, 300}, "1850-03"},  {{1850, 0}, "1850"},
      {{1850, 1300}, "18501300"},  {{1850, 399}, "18500399"}, {{0, 312}, "00000312"},
      {{1850, 7}, "18500007"},     {{1900, 229}, "19000229"}, {{2000, 229}, "2000-02-29"},
      {{1904, 229}, "1904-02-29"}, {{1850, 431}, "18500431"}, {{12345, 101}, "2345-01-01"},
      {{5, 1231}, "0005-12-31"},   {{1850, -312}, "1850"},
  };
  for (const DateCase& c : cases) {
    CsvFormat csv(DateStyle::iso, true, false);
    csv.beginLine();
    csv.date(exporting::Column::birthDate, c.date);
    // endLine isn't called, so the line holds the bare date, with no delimiter or line end.
    EXPECT_EQ(csv.line(), c.iso) << c.date.year << "/" << c.date.monthDay;
    JsonFormat digits(DateStyle::digits, false);
    digits.beginLine();
    digits.date(exporting::Column::birthDate, c.date);
    // The digits style must agree with formatDate for real dates too, so 1850 with 300 gives
    // "18500300" here and not "1850-03". The object stays unclosed because the line was never
    // ended.
    EXPECT_EQ(
        digits.line(),
        "{\"birth_date\":\"" +
            std::string(exporting::viewOf(exporting::formatDate(c.date.year, c.date.monthDay))) +
            "\"")
        << c.date.year << "/" << c.date.monthDay;
  }
}

}  // namespace
}  // namespace vestrope
