#pragma once

#include <cstdint>

namespace vestrope::ui {

// Colour roles: indices into the state's colourFg and colourBg.
enum ColourRole : int {
  roleNormal = 1,
  roleCounter = 4,
  roleHighlight = 6,
  roleTextField = 8,
  roleNumberField = 9,
  roleFrameInactive = 10,
  roleFrameActive = 11,
};

// A cell's attribute byte from a foreground 0..31 (16..31 blinking) and a
// background 0..7. Colours outside these ranges are taken modulo 32 and 8.
std::uint8_t attributeOf(int foreground, int background);
// The foreground of an attribute: 0..15, plus 16 when it blinks.
int foregroundOf(std::uint8_t attribute);
int backgroundOf(std::uint8_t attribute);

}  // namespace vestrope::ui
