#include "platform/terminal/key_decoder.h"

#include <array>
#include <utility>

#include "platform/cp437.h"

namespace vestrope::platform {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"KEY_F(1)", Key::scan(scan::kF1)},
    NamedKey{"KEY_F(2)", Key::scan(scan::kF2)},
    NamedKey{"KEY_F(3)", Key::scan(scan::kF3)},
    NamedKey{"KEY_F(4)", Key::scan(scan::kF4)},
    NamedKey{"KEY_F(5)", Key::scan(scan::kF5)},
    NamedKey{"KEY_F(6)", Key::scan(scan::kF6)},
    NamedKey{"KEY_F(7)", Key::scan(scan::kF7)},
    NamedKey{"KEY_F(8)", Key::scan(scan::kF8)},
    NamedKey{"KEY_F(9)", Key::scan(scan::kF9)},
    NamedKey{"KEY_F(10)", Key::scan(scan::kF10)},
    NamedKey{"KEY_HOME", Key::scan(scan::kHome)},
    NamedKey{"KEY_UP", Key::scan(scan::kUp)},
    NamedKey{"KEY_PPAGE", Key::scan(scan::kPageUp)},
    NamedKey{"KEY_LEFT", Key::scan(scan::kLeft)},
    NamedKey{"KEY_RIGHT", Key::scan(scan::kRight)},
    NamedKey{"KEY_END", Key::scan(scan::kEnd)},
    NamedKey{"KEY_DOWN", Key::scan(scan::kDown)},
    NamedKey{"KEY_NPAGE", Key::scan(scan::kPageDown)},
    NamedKey{"KEY_IC", Key::scan(scan::kInsert)},
    NamedKey{"KEY_DC", Key::scan(scan::kDelete)},
    NamedKey{"KEY_BTAB", Key::scan(scan::kShiftTab)},
    // The keypad's corners with Num Lock off.
    NamedKey{"KEY_A1", Key::scan(scan::kHome)},
    NamedKey{"KEY_A3", Key::scan(scan::kPageUp)},
    NamedKey{"KEY_C1", Key::scan(scan::kEnd)},
    NamedKey{"KEY_C3", Key::scan(scan::kPageDown)},
    // Terminals in the VT220 manner send Find and Select for Home and End.
    NamedKey{"KEY_FIND", Key::scan(scan::kHome)},
    NamedKey{"KEY_SELECT", Key::scan(scan::kEnd)},
    NamedKey{"kEND5", Key::scan(scan::kCtrlEnd)},
    NamedKey{"KEY_BACKSPACE", Key::character(keys::kBackspace)},
    NamedKey{"KEY_ENTER", Key::character(keys::kEnter)},
};

}  // namespace

Key keyOfName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  return Key::scan(kUnknownScan);
}

Key keyOfCharacter(char32_t character) {
  // The Backspace key of most terminals sends DEL.
  if (character == 0x7F) return Key::character(keys::kBackspace);
  // A zero character would read as the first half of an extended key.
  if (character == 0) return Key::scan(kUnknownScan);
  if (character < 0x80) return Key::character(static_cast<std::uint8_t>(character));
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (glyphOf(static_cast<std::uint8_t>(byte)) == character) {
      return Key::character(static_cast<std::uint8_t>(byte));
    }
  }
  return Key::scan(kUnknownScan);
}

}  // namespace vestrope::platform
