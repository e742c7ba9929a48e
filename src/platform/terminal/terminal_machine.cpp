#include "platform/terminal/terminal_machine.h"

namespace vestrope::platform {

std::unique_ptr<Machine> makeTerminalMachine() { return nullptr; }

}  // namespace vestrope::platform
