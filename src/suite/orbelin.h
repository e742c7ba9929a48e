#pragma once

#include <filesystem>

#include "platform/machine/machine.h"
#include "platform/terminal/program_entry.h"
#include "state/suite_state.h"

namespace vestrope::suite {

// ORBELIN's menu on the machine, in the state's colours and frame: "V"
// starts vestrope on the state file, "Q" or Esc quits. True when vestrope
// was started, false when the user quit.
bool runOrbelin(platform::Machine& machine, state::SuiteState state,
                const std::filesystem::path& statePath);

// ORBELIN as the entry runs it: the state file named on the command line,
// then the menu on the terminal.
class OrbelinProgram : public platform::TerminalProgram {
 public:
  platform::ProgramHelp help() const override;
  std::optional<platform::ProgramEnd> readCommandLine(int argc, char** argv) override;
  platform::ProgramEnd run(platform::Machine& machine) override;
  platform::ProgramEnd stopped(const platform::StopReason& reason) override;

 private:
  std::filesystem::path path_;
  state::SuiteState state_;
};

}  // namespace vestrope::suite
