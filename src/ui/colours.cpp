/*
 * Packs two colours into one byte and takes them apart again: foreground 20 on background 3 gives
 * 4 + 128 + 48 = 180, which reads back as 20 and 3.
 */
#include "ui/colours.h"

namespace vestrope::ui {

std::uint8_t attributeOf(int foreground, int background) {
  // The second modulo lifts a negative remainder into the range: -1 becomes 31.
  int fg = ((foreground % 32) + 32) % 32;
  int bg = ((background % 8) + 8) % 8;
  return static_cast<std::uint8_t>(fg % 16 + 128 * (fg / 16) + 16 * bg);
}

int foregroundOf(std::uint8_t attribute) { return attribute % 16 + (attribute > 127 ? 16 : 0); }

int backgroundOf(std::uint8_t attribute) { return (attribute % 128) / 16; }

}  // namespace vestrope::ui
