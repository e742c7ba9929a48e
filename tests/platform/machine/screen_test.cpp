/*
 * Writes to a Screen and reads its cells back to pin down wrapping and scrolling. Rows and columns
 * count from 1, and a write stamps the current attribute on the cells it fills. Rows 1 to 24
 * scroll as a unit while row 25 stands apart. The ScrollPath cases run different ways of causing
 * one scroll against the same patterned screen, so that they must all move the cells alike.
 */
#include "platform/machine/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vestrope::platform {
namespace {

TEST(Screen, WritesAtTheCursorAndWrapsPastColumn80) {
  Screen s;
  s.setAttribute(0x1F);
  s.moveCursor(3, 79);
  // Columns 79 and 80 take a and b; c goes on at column 1 of the next row.
  s.write("abc");
  EXPECT_EQ(s.characterAt(3, 79), 'a');
  EXPECT_EQ(s.characterAt(3, 80), 'b');
  EXPECT_EQ(s.characterAt(4, 1), 'c');
  EXPECT_EQ(s.attributeAt(4, 1), 0x1F);
}

TEST(Screen, ScrollsRowsOneTo24AndKeepsRow25) {
  Screen s;
  s.moveCursor(25, 1);
  s.write("status");
  s.moveCursor(1, 1);
  s.write("first");
  s.moveCursor(24, 1);
  s.write("last");
  // The cursor is on row 24, so this scrolls instead of moving down: "last" goes to row 23 and
  // "first" leaves the screen.
  s.newLine();
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.text(23, 1, 4), "last");
  EXPECT_EQ(s.text(24, 1, 4), "    ");
  EXPECT_EQ(s.text(25, 1, 6), "status");
  EXPECT_NE(s.text(1, 1, 5), "first");
}

TEST(Screen, FillingRow25DropsTheRest) {
  Screen s;
  s.moveCursor(25, 79);
  // The z has no cell left and is dropped, with no wrap and no scroll.
  s.write("xyz");
  EXPECT_EQ(s.characterAt(25, 80), 'y');
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.characterAt(24, 1), ' ');
}

// Every cell of its own, so that a cell copied from the wrong place or
// blanked where it should not be shows.
Cell patterned(int row, int column) {
  // Characters run from 33 to 122, so none is a control code. They repeat after 90 columns, more
  // than a row has, and the attribute is the row number, which tells equal characters in different
  // rows apart.
  return Cell{static_cast<std::uint8_t>(33 + (row * 7 + column) % 90),
              static_cast<std::uint8_t>(row)};
}

// Filling column 80 of row 24 must not scroll yet: the wrap waits for the next character, or the
// pattern would shift before the test starts.
void fillPatterned(Screen& s) {
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column) {
      s.setAttribute(patterned(row, column).attribute);
      s.moveCursor(row, column);
      s.write(std::string(1, static_cast<char>(patterned(row, column).character)));
    }
}

struct ScrollCase {
  const char* name;
  std::function<void(Screen&)> scroll;
  // What the write left on row 24 before it scrolled, from column
  // `movedAt` on: row 23 holds it afterwards.
  int movedAt;
  std::string moved;
  // What row 24 holds from column 1 on after the scroll; blanks follow.
  std::string newRow;
};

// GoogleTest calls this to print the parameter; without it a failure would show the struct's raw
// bytes.
void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }

class ScrollPath : public ::testing::TestWithParam<ScrollCase> {};

// Rows 2 to 24 move up whole, row 24 is blank in the current attribute
// but for what the write carried over, and row 25 stays.
TEST_P(ScrollPath, MovesEveryCellUpOneRowAndBlanksRow24) {
  Screen s;
  fillPatterned(s);
  // Differs from the pattern's attributes, 1 to 25, so blanked and newly written cells can't pass
  // for old ones.
  s.setAttribute(0x5E);
  GetParam().scroll(s);
  const ScrollCase& c = GetParam();
  for (int row = 1; row <= 23; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column) {
      Cell expected = patterned(row + 1, column);
      // Index into the moved text: with movedAt 79, columns 79 and 80 give 0 and 1, and earlier
      // columns go negative and keep the pattern.
      const int i = column - c.movedAt;
      if (row == 23 && i >= 0 && i < static_cast<int>(c.moved.size()))
        expected = Cell{static_cast<std::uint8_t>(c.moved[static_cast<std::size_t>(i)]), 0x5E};
      ASSERT_EQ(s.cell(row, column), expected) << row << "," << column;
    }
  const std::string& carried = GetParam().newRow;
  for (int column = 1; column <= Screen::kColumns; ++column) {
    const std::size_t i = static_cast<std::size_t>(column - 1);
    const auto expected = static_cast<std::uint8_t>(i < carried.size() ? carried[i] : ' ');
    ASSERT_EQ(s.cell(24, column), (Cell{expected, 0x5E})) << "24," << column;
  }
  for (int column = 1; column <= Screen::kColumns; ++column)
    ASSERT_EQ(s.cell(25, column), patterned(25, column)) << "25," << column;
  EXPECT_EQ(s.cursorRow(), 24);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ScrollPath,
    ::testing::Values(ScrollCase{"WriteWrapsOffRow24",
                                 [](Screen& s) {
                                   s.moveCursor(24, 79);
                                   // x and y fill row 24, z forces the scroll and w follows it, so
                                   // row 23 ends in "xy" and row 24 starts with "zw".
                                   s.write("xyzw");
                                 },
                                 79, "xy", "zw"},
                      ScrollCase{"WriteFillsRow24ThenOneMore",
                                 [](Screen& s) {
                                   s.moveCursor(24, 1);
                                   // The 80 dashes just fill the row; the plus sign is what
                                   // scrolls it.
                                   s.write(std::string(80, '-') + "+");
                                 },
                                 1, std::string(80, '-'), "+"},
                      ScrollCase{"NewLineOnRow24",
                                 [](Screen& s) { s.moveCursor(24, 5), s.newLine(); }, 1, "", ""},
                      ScrollCase{"ScrollUp", [](Screen& s) { s.moveCursor(24, 1), s.scrollUp(); },
                                 1, "", ""}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vestrope::platform
