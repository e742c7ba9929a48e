/*
 * Checks the drawing functions against an 80 by 25 screen in memory, and the attribute arithmetic
 * and number texts on their own. The fixture fills the screen with dots in an attribute of its own
 * before each screen test, so a cell that a drawing call should have left alone can be told from
 * one it wrote. The tests pick a role, draw through ctx, then read cells, attributes and cursor
 * state back from the same screen.
 */
#include "ui/screen_drawing.h"

#include <gtest/gtest.h>

#include "support/main_screen_fixture.h"
#include "ui/number_text.h"

namespace vestrope::ui {
namespace {

using support::screenDump;

// Frame characters with a different byte for every position, so a wrong
// position shows.
constexpr char kFrame[] = "12345678";

class ScreenDrawingTest : public support::ProgramFixture {
 protected:
  // The attribute is set before the clear and the writes, so each dot carries kLeft; untouched()
  // relies on that.
  ScreenDrawingTest() {
    ctx.state.frameChars = kFrame;
    // What another program left on the screen.
    ctx.screen.setAttribute(kLeft);
    ctx.screen.clear();
    for (int row = 1; row <= 25; ++row) {
      ctx.screen.moveCursor(row, 1);
      ctx.screen.write(std::string(80, '.'));
    }
  }

  char at(int row, int column) const {
    return static_cast<char>(screen().characterAt(row, column));
  }
  // Compares character and attribute together, so a dot rewritten in another colour counts as
  // touched.
  bool untouched(int row, int column) const {
    return screen().cell(row, column) == platform::Cell{'.', kLeft};
  }

  static constexpr std::uint8_t kLeft = 0x70;
};

TEST_F(ScreenDrawingTest, FullScreenFrameEndsAtRow24Column79) {
  setRole(ctx, roleFrameActive);
  drawFrame(ctx, 1, 1);
  const std::uint8_t frame = role(roleFrameActive);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Row 25, column 80 and the inside of the frame keep their dots, since drawFrame writes the
      // border alone.
      char expected = '.';
      if (row == 1) expected = col == 1 ? '1' : col == 79 ? '3' : col < 79 ? '2' : '.';
      if (row >= 2 && row <= 23) expected = col == 1 ? '4' : col == 79 ? '5' : '.';
      if (row == 24) expected = col == 1 ? '6' : col == 79 ? '8' : col < 79 ? '7' : '.';
      // Stops at the first wrong cell, so the screen dump is printed once and not for each of 2000
      // cells.
      ASSERT_EQ(at(row, col), expected) << "(" << row << ", " << col << ")\n"
                                        << screenDump(screen());
      EXPECT_EQ(screen().attributeAt(row, col), expected == '.' ? kLeft : frame);
    }
  }
  EXPECT_FALSE(screen().cursorVisible());
}

TEST_F(ScreenDrawingTest, TheFrameDrawnLastWinsWhereFramesOverlap) {
  setRole(ctx, roleFrameActive);
  drawFrame(ctx, 1, 1);
  setRole(ctx, roleFrameInactive);
  // Both frames end at row 24, column 79, so they share part of the right and bottom edges; (11,
  // 79) and (24, 40) lie just outside the second frame and still show the first.
  drawFrame(ctx, 12, 41);
  EXPECT_EQ(at(12, 41), '1');
  EXPECT_EQ(at(12, 42), '2');
  EXPECT_EQ(at(12, 79), '3');
  EXPECT_EQ(at(13, 41), '4');
  EXPECT_EQ(at(23, 79), '5');
  EXPECT_EQ(at(24, 41), '6');
  EXPECT_EQ(at(24, 78), '7');
  EXPECT_EQ(at(24, 79), '8');
  EXPECT_EQ(at(11, 79), '5');
  EXPECT_EQ(at(24, 40), '7');
  EXPECT_TRUE(untouched(13, 42));
  EXPECT_TRUE(untouched(12, 80));
  EXPECT_EQ(screen().attributeAt(12, 79), role(roleFrameInactive));

  // Redrawing the large frame takes back the shared edges: (12, 79) turns from '3' to '5' and (24,
  // 41) from '6' to '7'. The corner at (12, 41) lies inside it and stays.
  setRole(ctx, roleFrameActive);
  drawFrame(ctx, 1, 1);
  EXPECT_EQ(at(12, 79), '5');
  EXPECT_EQ(at(24, 41), '7');
  EXPECT_EQ(at(24, 79), '8');
  EXPECT_EQ(at(12, 41), '1');
  EXPECT_EQ(screen().attributeAt(24, 79), role(roleFrameActive));
}

TEST_F(ScreenDrawingTest, ClearingTheInteriorBlanksExactlyTheInsideInRole1) {
  // Another role is current beforehand, so the blanks can get roleNormal only from
  // clearFrameInterior itself, which also leaves it set afterwards.
  setRole(ctx, roleHighlight);
  clearFrameInterior(ctx, 1, 1);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      bool inside = row >= 2 && row <= 23 && col >= 2 && col <= 78;
      platform::Cell expected =
          inside ? platform::Cell{' ', role(roleNormal)} : platform::Cell{'.', kLeft};
      ASSERT_EQ(screen().cell(row, col), expected) << "(" << row << ", " << col << ")\n"
                                                   << screenDump(screen());
    }
  }
  EXPECT_EQ(screen().attribute(), role(roleNormal));

  clearFrameInterior(ctx, 12, 41);
  EXPECT_TRUE(untouched(12, 80));
  EXPECT_TRUE(untouched(24, 50));
}

TEST_F(ScreenDrawingTest, StatusLineNeverTouchesColumns79And80) {
  setRole(ctx, roleNormal);
  showStatusMessage(ctx, 5, "Hello");
  // Four blanks, five letters and 69 blanks make 78 columns; the two dots are the old cells.
  EXPECT_EQ(support::rowText(screen(), 25), "    Hello" + std::string(69, ' ') + "..");
  EXPECT_TRUE(support::cellsHaveAttribute(screen(), 25, 1, 78, role(roleNormal)));
  EXPECT_TRUE(untouched(25, 79));
  EXPECT_TRUE(untouched(25, 80));
  EXPECT_FALSE(screen().cursorVisible());

  showStatusMessage(ctx, 70, "a text running past column 78");
  // From column 70 to column 78 there is room for nine characters, so the text is cut after "a
  // text ru".
  EXPECT_EQ(support::rowText(screen(), 25, 70), "a text ru..");

  showStatusMessage(ctx, 1, "x");
  clearStatusLine(ctx);
  EXPECT_EQ(support::rowText(screen(), 25), std::string(78, ' ') + "..");
  EXPECT_TRUE(untouched(24, 1));
}

TEST_F(ScreenDrawingTest, RolesTakeTheirColoursFromTheState) {
  // Foreground 20 is 16 + 4: the 16 becomes the top bit 0x80, the 4 stays in the low digit, and
  // background 3 adds 0x30.
  ctx.state.colourFg[roleCounter] = 20;
  ctx.state.colourBg[roleCounter] = 3;
  setRole(ctx, roleCounter);
  EXPECT_EQ(screen().attribute(), 0x80 + 0x34);
  setRole(ctx, roleTextField);
  EXPECT_EQ(screen().attribute(), 0x4F);
}

TEST_F(ScreenDrawingTest, ErrorToneUsesTheStateTone) {
  ctx.state.toneFrequency = 440;
  ctx.state.toneDuration = 5;
  errorTone(ctx);
  ASSERT_EQ(machine.tones().size(), 1u);
  EXPECT_EQ(machine.tones()[0].frequency, 440);
  EXPECT_EQ(machine.tones()[0].ticks, 5);
}

TEST(Attributes, ArithmeticAndItsDecoders) {
  EXPECT_EQ(attributeOf(7, 0), 7);
  EXPECT_EQ(attributeOf(15, 1), 31);
  EXPECT_EQ(attributeOf(20, 1), 148);
  EXPECT_EQ(foregroundOf(148), 20);
  EXPECT_EQ(backgroundOf(148), 1);
  // The 32 foregrounds and 8 backgrounds make 256 pairs, so decoding each one correctly also
  // proves that no two share a byte.
  for (int fg = 0; fg <= 31; ++fg) {
    for (int bg = 0; bg <= 7; ++bg) {
      std::uint8_t a = attributeOf(fg, bg);
      ASSERT_EQ(foregroundOf(a), fg) << fg << "/" << bg;
      ASSERT_EQ(backgroundOf(a), bg) << fg << "/" << bg;
    }
  }
}

TEST(NumberText, DigitsWithoutSignOrBlanks) {
  struct Case {
    std::int16_t n;
    const char* digits;
    const char* printed;
  };
  // The digits drop the sign, while the printed form puts a blank or a minus in front and a blank
  // behind. The last case matters because 32768 does not fit in 16 signed bits, so the digits
  // cannot come from negating n within its own type.
  for (Case c : {Case{0, "0", " 0 "}, Case{35, "35", " 35 "}, Case{-5, "5", "-5 "},
                 Case{32767, "32767", " 32767 "}, Case{-32768, "32768", "-32768 "}}) {
    EXPECT_EQ(numberText(c.n), c.digits) << c.n;
    EXPECT_EQ(printForm(c.n), c.printed) << c.n;
  }
}

}  // namespace
}  // namespace vestrope::ui
