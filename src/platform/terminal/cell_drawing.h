#pragma once

#include <cstdint>

#include "platform/machine/screen.h"

namespace vestrope::platform {

// How a cell of the screen model is drawn on the terminal: its glyph,
// colour pair and attributes, for the colours the terminal has.

// How many colours the terminal can show, which decides how a cell's
// attribute byte is drawn.
enum class Palette {
  // 16 foreground colours on 8 backgrounds: one colour pair for each.
  kSixteen,
  // 8 colours: the bright half of the foregrounds drawn bold.
  kEight,
  // No colours: a background other than the screen's common one drawn in
  // reverse video, so that fields stand out from the text around them.
  kNone,
};

// A cell as the presenter draws it.
struct CellLook {
  char32_t glyph = U' ';
  // The curses colour pair.
  short pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellLook&) const = default;
};

// The curses colour number of an old colour number 0-15: the old machine
// counts blue, green, red in its low three bits, curses red, green, blue.
constexpr int cursesColourOf(int dosColour) {
  return (dosColour & 8) | ((dosColour & 1) << 2) | (dosColour & 2) | ((dosColour & 4) >> 2);
}

// The pairs the presenter defines, 0 to pairCount - 1: pair n has these
// colours. Pair 0 is light grey on black.
int pairCount(Palette palette);
int pairForeground(Palette palette, int pair);
int pairBackground(Palette palette, int pair);

// `commonBackground` (0-7) is the background most of the screen has; it
// matters only without colours.
CellLook lookOf(Cell cell, Palette palette, int commonBackground = 0);

// The background most cells of the screen have (the lowest of equals).
int commonBackgroundOf(const Screen& screen);

// The character the presenter puts into a cell for `glyph`: a glyph the
// locale shows wider or narrower than one cell would push the rest of its
// row out of place, and is drawn as '?'.
wchar_t drawableGlyph(char32_t glyph);

}  // namespace vestrope::platform
