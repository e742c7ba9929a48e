#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine/machine.h"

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

// The key for Esc and `character` arriving together, as a terminal sends
// Alt with a key: the old keyboard's scan code for Alt with a letter or a
// digit, kUnknownScan for anything else. Either way one extended key,
// never an Esc.
Key keyOfAlt(char32_t character);

// The function-key sequences the common terminals send (xterm and its
// followers, rxvt, the Linux console, the VT100 and VT220 families), as
// pairs of sequence and function-key number 1-10: defined where the
// terminal's own entry lacks them, so that F-keys work whatever TERM says.
struct FunctionKeySequence {
  std::string_view sequence;
  int number;
};
std::span<const FunctionKeySequence> fallbackFunctionKeys();

}  // namespace vestrope::platform
