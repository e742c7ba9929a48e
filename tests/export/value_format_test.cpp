#include "export/value_format.h"

#include <gtest/gtest.h>

#include <string>

namespace vestrope::exporting {
namespace {

std::string padded(std::string_view value, std::size_t width) {
  std::string out(value);
  out.resize(width, ' ');
  return out;
}

TEST(ColumnText, CutsAtTheFirstDoubleBlank) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {padded("Anna Maria", 50), "Anna Maria"},
      {padded("", 50), ""},
      {padded("  Leading", 50), ""},
      {padded(" Leading", 50), " Leading"},
      {padded("Van  Dyke", 50), "Van"},
      {"NoBlanksAtAll", "NoBlanksAtAll"},
  };
  for (const Case& c : cases) EXPECT_EQ(columnText(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ColumnText, WorkTextOfAValueIsTheValueUpToItsDoubleBlank) {
  struct Case {
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      // A field filled to its last byte is written whole: the work text pads it.
      {"Johannes Wilhelm Friedrich Kar", "Johannes Wilhelm Friedrich Kar"},
      {padded("Miller", 20), "Miller"},
      {"Ends in one blank ", "Ends in one blank"},
      {padded("", 22), ""},
      {padded(" Boston", 22), " Boston"},
      {padded("de  la Cruz", 20), "de"},
      {"", ""},
      {"000-000-0000  ", "000-000-0000"},
      // A value longer than the work text is cut at 50.
      {std::string(60, 'x'), std::string(50, 'x')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(workTextColumn(c.value), c.expected) << '"' << c.value << '"';
}

TEST(FormatDate, WritesYearMonthDayZeroFilled) {
  struct Case {
    std::int16_t year;
    std::int16_t monthDay;
    std::string expected;
  };
  const Case cases[] = {
      {1850, 312, "18500312"},  {1850, 0, "18500000"},     {0, 25, "00000025"},
      {1850, 7, "18500007"},    {0, 0, "00000000"},        {12345, 1231, "23451231"},
      {99, 101, "00990101"},    {1850, 1399, "18501399"},  {-5, 312, "00000312"},
      {1850, -312, "18500000"}, {1850, 32767, "18502767"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(viewOf(formatDate(c.year, c.monthDay))), c.expected)
        << c.year << " " << c.monthDay;
}

TEST(FormatPhone, LayoutOneBuildsTheNumberFromItsGroups) {
  struct Case {
    std::int16_t area, exchange, line;
    std::string expected;
  };
  const Case cases[] = {
      {123, 456, 999, "123-456-0999  "}, {0, 0, 0, "000-000-0000  "},
      {0, 555, 12, "000-555-0012  "},    {1234, 5678, 12345, "234-678-2345  "},
      {-12, 5, 1, "012-005-0001  "},
  };
  for (const Case& c : cases) {
    db::AddressView a;
    a.phoneArea = c.area;
    a.phoneExchange = c.exchange;
    a.phoneLine = c.line;
    a.phoneText = "(999) 999-9999";
    EXPECT_EQ(std::string(viewOf(formatPhone(a, false))), c.expected);
  }
}

TEST(FormatPhone, LayoutTwoTakesTheStoredTextAsItIs) {
  db::AddressView a;
  a.phoneArea = 123;
  a.phoneText = "(555) 12-34   ";
  EXPECT_EQ(std::string(viewOf(formatPhone(a, true))), "(555) 12-34   ");
  a.phoneText = "+44 20 7946 09";
  EXPECT_EQ(std::string(viewOf(formatPhone(a, true))), "+44 20 7946 09");
}

// A number's digits at every change of their count, both signs.
TEST(ValueFormat, NumberDigitsAreTheMagnitudes) {
  for (int value : {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 32767, -1, -10, -9999, -10000,
                    -32767, -32768}) {
    char out[8] = {};
    char* end = putNumberDigits(out, static_cast<std::int16_t>(value));
    EXPECT_EQ(std::string(out, end), std::to_string(std::abs(value))) << value;
  }
}

// The word-at-a-time scan against the plain search, over every text of
// blanks and letters up to 17 bytes (two words and a byte), and each of
// them at every start within a word, so that pairs fall across the
// words' edges.
TEST(ValueFormat, TheDoubleBlankScanFindsWhatThePlainSearchFinds) {
  std::string text;
  for (std::size_t length = 0; length <= 17; ++length) {
    for (std::uint32_t bits = 0; bits < (1u << length); ++bits) {
      text.assign(length, 'a');
      for (std::size_t i = 0; i < length; ++i)
        if ((bits >> i & 1u) != 0) text[i] = ' ';
      ASSERT_EQ(firstDoubleBlank(text), std::string_view(text).find("  ")) << '"' << text << '"';
    }
  }
  const std::string padded = "xx" + std::string(40, 'y') + "z  " + std::string(6, 'q');
  for (std::size_t start = 0; start < 8; ++start) {
    std::string_view v = std::string_view(padded).substr(start);
    ASSERT_EQ(firstDoubleBlank(v), v.find("  ")) << start;
  }
  // Longer texts, as the 16-byte compares see them: every length up to
  // 70, with blanks at random places and the pair at every place.
  std::uint32_t seed = 12345;
  for (std::size_t length = 18; length <= 70; ++length) {
    for (int round = 0; round < 200; ++round) {
      text.assign(length, 'a');
      for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 3 == 0) text[i] = ' ';
      }
      for (std::size_t i = 1; i < length; ++i)
        if (text[i - 1] == ' ' && text[i] == ' ') text[round % 2 == 0 ? i : i - 1] = 'b';
      if (round % 4 == 1) text[length - 2] = text[length - 1] = ' ';
      if (round % 4 == 3)
        text[(round / 4) % (length - 1)] = text[(round / 4) % (length - 1) + 1] = ' ';
      ASSERT_EQ(firstDoubleBlank(text), std::string_view(text).find("  ")) << '"' << text << '"';
    }
  }
  // Bytes above 127 next to a blank are no blanks.
  using namespace std::string_view_literals;
  EXPECT_EQ(firstDoubleBlank("\xA0\xA0 \xA0 \xA0\xA0\xA0  "sv), 8u);
  EXPECT_EQ(firstDoubleBlank("\xA0\x20\xA0\x20\x00\x20\xC0\xA0\x20\xA0"sv), std::string_view::npos);
}

}  // namespace
}  // namespace vestrope::exporting
