/*
 * Checks how a text cell, a code page 437 byte with a PC attribute, becomes what a terminal draws,
 * and what is shown when the window is too small. lookOf turns the cell into a glyph, a colour
 * pair and flags; the pair is read back through pairForeground and pairBackground and matched to
 * cursesColourOf. Glyphs then go through drawableGlyph under a UTF-8 locale. The notice tests
 * compare whole lists of lines for given window sizes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>
#include <vector>

#include "platform/terminal/cell_drawing.h"
#include "platform/terminal/size_notice.h"

namespace vestrope::platform {
namespace {

TEST(TerminalColours, OldColourNumbersSwapRedAndBlue) {
  // black blue green cyan red magenta brown white, then the bright ones
  const int curses[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // Bits 0 and 2 trade places while bits 1 and 3 stay: 1 becomes 4, 3 becomes 6, 9 becomes 12.
  for (int d = 0; d < 16; ++d) EXPECT_EQ(cursesColourOf(d), curses[d]) << d;
}

TEST(TerminalColours, EveryAttributeHasItsOwnPairWithItsColours) {
  for (Palette palette : {Palette::kSixteen, Palette::kEight}) {
    const int foregrounds = palette == Palette::kSixteen ? 16 : 8;
    std::set<int> pairs;
    for (int attribute = 0; attribute < 256; ++attribute) {
      const CellLook look = lookOf(Cell{'x', static_cast<std::uint8_t>(attribute)}, palette);
      // Both counts are powers of two, so this is a mask: 0x0F gives 15 with sixteen colours and 7
      // with eight, where bit 3 comes out as bold instead.
      const int fg = attribute & (foregrounds - 1);
      const int bg = (attribute >> 4) & 7;
      ASSERT_GE(look.pair, 0);
      ASSERT_LT(look.pair, pairCount(palette));
      EXPECT_EQ(pairForeground(palette, look.pair), cursesColourOf(fg)) << attribute;
      EXPECT_EQ(pairBackground(palette, look.pair), cursesColourOf(bg)) << attribute;
      EXPECT_EQ(look.blink, attribute >= 128) << attribute;
      EXPECT_EQ(look.bold, palette == Palette::kEight && (attribute & 8) != 0) << attribute;
      pairs.insert(look.pair);
    }
    // Attributes that differ only in blink share a pair, so 256 give 128; with eight colours bit 3
    // drops out too, leaving 64. With the range checks above, no pair number goes unused.
    EXPECT_EQ(static_cast<int>(pairs.size()), pairCount(palette));
    // The plain colours need no pair of their own.
    EXPECT_EQ(lookOf(Cell{'x', 0x07}, palette).pair, 0);
  }
  EXPECT_EQ(pairCount(Palette::kSixteen), 128);
  EXPECT_EQ(pairCount(Palette::kEight), 64);
}

TEST(TerminalColours, WithoutColoursABackgroundShowsReversed) {
  // The flags after the pair are bold, blink and reverse. 0x1F is bold from bit 3 and reversed for
  // background 1; 0x8E is bold and blinks on background 0.
  EXPECT_EQ(lookOf(Cell{'a', 0x07}, Palette::kNone), (CellLook{U'a', 0, false, false, false}));
  EXPECT_EQ(lookOf(Cell{'a', 0x1F}, Palette::kNone), (CellLook{U'a', 0, true, false, true}));
  EXPECT_EQ(lookOf(Cell{'a', 0x8E}, Palette::kNone), (CellLook{U'a', 0, true, true, false}));
}

TEST(TerminalColours, WithoutColoursWhatDiffersFromTheCommonBackgroundShowsReversed) {
  // Light text on blue with fields on red and green, as the suite's screens are.
  EXPECT_EQ(lookOf(Cell{'a', 0x17}, Palette::kNone, 1), (CellLook{U'a', 0, false, false, false}));
  EXPECT_EQ(lookOf(Cell{'a', 0x1F}, Palette::kNone, 1), (CellLook{U'a', 0, true, false, false}));
  EXPECT_EQ(lookOf(Cell{'a', 0x4F}, Palette::kNone, 1), (CellLook{U'a', 0, true, false, true}));
  EXPECT_EQ(lookOf(Cell{'a', 0x20}, Palette::kNone, 1), (CellLook{U'a', 0, false, false, true}));
  EXPECT_EQ(lookOf(Cell{'a', 0x07}, Palette::kNone, 1), (CellLook{U'a', 0, false, false, true}));
  // The colours themselves take no notice of it.
  EXPECT_EQ(lookOf(Cell{'a', 0x4F}, Palette::kSixteen, 1),
            lookOf(Cell{'a', 0x4F}, Palette::kSixteen));

  Screen screen;
  EXPECT_EQ(commonBackgroundOf(screen), 0);
  screen.setAttribute(0x17);
  screen.clear();
  screen.setAttribute(0x4F);
  // Half of the 80 x 25 = 2000 cells turn red, which does not outnumber blue, so the answer stays
  // 1. The second write must go on where this one ends; overwriting the same cells would change
  // nothing.
  screen.write(std::string(1000, 'x'));
  EXPECT_EQ(commonBackgroundOf(screen), 1);
  screen.write(std::string(1000, 'x'));
  EXPECT_EQ(commonBackgroundOf(screen), 4);
}

struct GlyphCase {
  std::uint8_t byte;
  char32_t glyph;
};

TEST(TerminalPresenter, CellsAreDrawnAsTheirCodePage437Glyphs) {
  const GlyphCase cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x7F, U'\u2302'}, {'A', U'A'},
      {0x81, U'\u00FC'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xFF, U'\u00A0'},
  };
  for (const GlyphCase& c : cases) {
    // The plus promotes the byte to int, so a failure prints a number and not a raw character.
    EXPECT_EQ(lookOf(Cell{c.byte, 7}, Palette::kSixteen).glyph, c.glyph) << +c.byte;
  }
}

struct NoticeCase {
  int columns;
  int rows;
  std::vector<std::string> lines;
};

// The presenter draws in a UTF-8 character type, as the program sets it.
class Utf8Locale : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    // Copied before the next setlocale call, which may overwrite the string this pointer refers
    // to.
    saved_ = was != nullptr ? was : "C";
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(Utf8Locale, AGlyphNotOneCellWideIsDrawnAsAQuestionMark) {
  EXPECT_EQ(drawableGlyph(U'A'), L'A');
  EXPECT_EQ(drawableGlyph(U'\u2554'), L'\u2554');
  EXPECT_EQ(drawableGlyph(U'\u4E00'), L'?');  // two cells wide
  EXPECT_EQ(drawableGlyph(U'\uFF21'), L'?');  // two cells wide
  EXPECT_EQ(drawableGlyph(U'\u0301'), L'?');  // combining: no cell of its own
  EXPECT_EQ(drawableGlyph(U'\u0007'), L'?');  // a control character
}

TEST_F(Utf8Locale, EveryCodePage437GlyphIsDrawnAsItself) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph =
        lookOf(Cell{static_cast<std::uint8_t>(byte), 0x07}, Palette::kSixteen).glyph;
    EXPECT_EQ(drawableGlyph(glyph), static_cast<wchar_t>(glyph)) << byte;
  }
}

TEST(TerminalPresenter, TheSizeNoticeFitsAnyWindow) {
  // The full sentence takes 66 columns, so it fits on one line at 79 and wraps at 60. At 20
  // columns it needs four lines; with only three rows a shorter wording takes over, then the bare
  // sizes, and at 5 x 1 even those are cut.
  const NoticeCase cases[] = {
      {79, 25, {"Make the terminal at least 80 x 25 to see the screen (now 79 x 25)"}},
      {60, 20, {"Make the terminal at least 80 x 25 to see the screen", "(now 60 x 20)"}},
      {20, 6, {"Make the terminal at", "least 80 x 25 to see", "the screen", "(now 20 x 6)"}},
      {20, 3, {"Need 80 x 25, now", "20 x 3"}},
      {12, 2, {"80 x 25", "now 12 x 2"}},
      {12, 1, {"80 x 25"}},
      {5, 1, {"80 x "}},
      {0, 0, {}},
  };
  for (const NoticeCase& c : cases) {
    std::vector<std::string> lines = sizeNotice(c.columns, c.rows);
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    EXPECT_LE(lines.size(), static_cast<std::size_t>(c.rows));
    for (const std::string& line : lines)
      EXPECT_LE(line.size(), static_cast<std::size_t>(c.columns));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(TerminalPresenter, TheSizeNoticeSaysHowToLeaveWhereThereIsRoom) {
  // The way out is added only where rows are left over. At 80 x 24 a blank line sets it apart; at
  // 20 x 6 the notice takes four rows and the hint the other two, without a blank; at 12 x 2 it is
  // dropped.
  const NoticeCase cases[] = {
      {80,
       24,
       {"Make the terminal at least 80 x 25 to see the screen (now 80 x 24)", "",
        "or press Ctrl-C to leave"}},
      {20,
       6,
       {"Make the terminal at", "least 80 x 25 to see", "the screen", "(now 20 x 6)",
        "or press Ctrl-C to", "leave"}},
      {20, 3, {"Need 80 x 25, now", "20 x 3", "Ctrl-C leaves"}},
      {12, 2, {"80 x 25", "now 12 x 2"}},
      {5, 3, {"80 x ", "25", "now 5"}},
      {0, 0, {}},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    EXPECT_EQ(sizeNoticeWithWayOut(c.columns, c.rows), c.lines);
  }
}

}  // namespace
}  // namespace vestrope::platform
