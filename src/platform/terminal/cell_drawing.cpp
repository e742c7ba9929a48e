/*
 * Turns a screen cell's character and attribute byte into a glyph, pair number and flags, and
 * turns pair numbers back into curses colours. pairOf and indexOf undo each other, so the colours
 * told for a pair match the pairs lookOf hands out only while both shift by kPlainIndex. Without
 * colours, reverse video depends on the background commonBackgroundOf counts.
 */
#include "platform/terminal/cell_drawing.h"

#include <wchar.h>

#include "platform/machine/cp437.h"

namespace vestrope::platform {

namespace {

// Light grey on black, the old screen's plain colours, is pair 0, the
// terminal's own pair (the presenter sets it to these colours): so that
// the 64 pairs of an 8-colour terminal such as the Linux console are enough.
constexpr int kPlainIndex = 7;

int foregroundsOf(Palette palette) { return palette == Palette::kSixteen ? 16 : 8; }

// Adding count before the remainder keeps it from going negative: with 8 foregrounds, black on
// black is 0 + 0 + 64 - 7 = 57.
int pairOf(int foreground, int background, int foregrounds) {
  const int count = foregrounds * 8;
  return (foreground + foregrounds * background + count - kPlainIndex) % count;
}

// Needs a palette with colours: kNone has a pair count of 0, which cannot be divided by.
int indexOf(Palette palette, int pair) { return (pair + kPlainIndex) % pairCount(palette); }

}  // namespace

int pairCount(Palette palette) {
  return palette == Palette::kNone ? 0 : foregroundsOf(palette) * 8;
}

int pairForeground(Palette palette, int pair) {
  return cursesColourOf(indexOf(palette, pair) % foregroundsOf(palette));
}

int pairBackground(Palette palette, int pair) {
  return cursesColourOf(indexOf(palette, pair) / foregroundsOf(palette));
}

CellLook lookOf(Cell cell, Palette palette, int commonBackground) {
  CellLook look;
  look.glyph = glyphOf(cell.character);
  const int foreground = cell.attribute & 0x0F;
  const int background = (cell.attribute >> 4) & 0x07;
  look.blink = (cell.attribute & 0x80) != 0;
  // Attribute 0x1F is foreground 15 on background 1: pair (15 + 16 + 128 - 7) % 128 = 24 with
  // sixteen colours, pair 8 and bold with eight.
  switch (palette) {
    case Palette::kSixteen:
      look.pair = static_cast<short>(pairOf(foreground, background, 16));
      break;
    case Palette::kEight:
      look.pair = static_cast<short>(pairOf(foreground & 7, background, 8));
      look.bold = (foreground & 8) != 0;
      break;
    case Palette::kNone:
      look.bold = (foreground & 8) != 0;
      look.reverse = background != commonBackground;
      break;
  }
  return look;
}

int commonBackgroundOf(const Screen& screen) {
  int counts[8] = {};
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      ++counts[(screen.cell(row, column).attribute >> 4) & 0x07];
    }
  }
  int common = 0;
  for (int background = 1; background < 8; ++background) {
    // Strictly greater, so that a tie keeps the lower number.
    if (counts[background] > counts[common]) common = background;
  }
  return common;
}

wchar_t drawableGlyph(char32_t glyph) {
  const auto shown = static_cast<wchar_t>(glyph);
  // wcwidth goes by the current locale and gives -1 for a character it cannot print.
  return ::wcwidth(shown) == 1 ? shown : L'?';
}

}  // namespace vestrope::platform
