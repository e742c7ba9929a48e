#pragma once

#include <cstdio>
#include <memory>

#include "platform/machine/machine.h"

namespace vestrope::platform {

// Thrown by the terminal machine's keyboard when the user presses Ctrl-C
// while the window is too small to show the screen: the size notice says
// so, since no key of the program's own can be seen to act there.
class LeftAtSizeNotice : public KeyboardClosed {
 public:
  using KeyboardClosed::KeyboardClosed;
};

// The real machine: the screen model presented in the terminal with
// ncursesw, the keyboard decoded into the old machine's keys, the bell as
// the tone, the system clock, and execv for the start of another program.
// Null when the terminal cannot be used (an unknown TERM).
std::unique_ptr<Machine> makeTerminalMachine();

// The same on other streams, with a terminal type (null: TERM's), so that
// the decoding of a terminal's keys can be run on a pipe.
std::unique_ptr<Machine> makeTerminalMachine(std::FILE* output, std::FILE* input,
                                             const char* terminalType);

}  // namespace vestrope::platform
