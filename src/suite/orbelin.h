#pragma once

#include <filesystem>

#include "platform/machine.h"
#include "state/suite_state.h"

namespace vestrope::suite {

// ORBELIN's menu on the machine, in the state's colours and frame: "V"
// starts vestrope on the state file, "Q" or Esc quits. True when vestrope
// was started, false when the user quit.
bool runOrbelin(platform::Machine& machine, SuiteState state,
                const std::filesystem::path& statePath);

int orbelinMain(int argc, char** argv);

}  // namespace vestrope::suite
