#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace vestrope::platform {

// The scan code every terminal key without a place on the old keyboard
// arrives as (Ctrl-Left, F11, a character code page 437 cannot show ...).
// It is Ctrl-Break's code there; nothing in the program takes it, so each
// such key is refused with the tone.
inline constexpr std::uint8_t kUnknownScan = 0;

// The name a key code is known by when ncurses delivers a key: keyname()
// of it ("KEY_F(9)", "KEY_BTAB", or a terminfo name such as "kEND5" for the
// codes it assigns at run time).
Key keyOfName(std::string_view name);

// The key for a character ncurses delivers (a Unicode code point).
Key keyOfCharacter(char32_t character);

}  // namespace vestrope::platform
