#pragma once

#include <filesystem>
#include <optional>

#include "platform/machine.h"
#include "shell/context.h"
#include "shell/suite_state.h"

namespace vestrope {

// The program from the moment it has its state: start-up and the menu
// loop, until the state has been handed to ORBELIN. With no state, or a
// toneFrequency of 0, it hands over to quessal at once.
void runVestrope(platform::Machine& machine, std::optional<SuiteState> state,
                 const std::filesystem::path& statePath);

// Writes the state back to ctx.statePath and starts `program` on it.
// False when the state could not be written or the program not started.
bool handOver(Context& ctx, const char* program);

// vestrope's entry: reads the state file named on the command line,
// starts the terminal and runs. Returns the exit status.
int vestropeMain(int argc, char** argv);

}  // namespace vestrope
