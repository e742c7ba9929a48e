#pragma once

#include <memory>

#include "platform/machine.h"

namespace vestrope::platform {

// The real machine: the screen model presented in the terminal with
// ncursesw, the keyboard decoded into the old machine's keys, the bell as
// the tone, the system clock, and execv for the start of another program.
std::unique_ptr<Machine> makeTerminalMachine();

}  // namespace vestrope::platform
