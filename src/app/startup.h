#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/machine/machine.h"
#include "platform/terminal/program_entry.h"
#include "state/suite_state.h"
#include "ui/context.h"

namespace vestrope::app {

// The program from the moment it has its state: start-up and the menu
// loop, until the state has been handed to ORBELIN. With no state, or a
// toneFrequency of 0, it hands over to quessal at once. False only when
// quessal could not be started.
bool runVestrope(platform::Machine& machine, std::optional<state::SuiteState> state,
                 const std::filesystem::path& statePath);

// How a hand-over ended: the program started, or the state file could
// not be written (and nothing was started), or the program could not be
// started. A plain true or false stands for a start or a failed start.
struct HandOverResult {
  HandOverResult(bool programStarted = false)  // NOLINT: a start is a result
      : started(programStarted) {}
  bool started = false;
  // Why the state file could not be written, in the system's words.
  std::optional<std::string> stateNotWritten;

  explicit operator bool() const { return started; }
};

// Writes the state back to ctx.statePath and starts `program` on it.
HandOverResult handOver(ui::Context& ctx, const char* program);

// What the command line asks for: the state of the file named (or none
// when no file is named), or, when the file cannot be used, the exit
// status and the one line for standard error.
struct StartRequest {
  std::optional<state::SuiteState> state;
  std::filesystem::path statePath;
  int exitStatus = 0;
  std::string message;
};
StartRequest readStartRequest(int argc, const char* const* argv);

// vestrope as the entry runs it: the state file named on the command
// line, then the run on the terminal.
class VestropeProgram : public platform::TerminalProgram {
 public:
  platform::ProgramHelp help() const override;
  std::optional<platform::ProgramEnd> readCommandLine(int argc, char** argv) override;
  platform::ProgramEnd run(platform::Machine& machine) override;
  platform::ProgramEnd stopped(const platform::StopReason& reason) override;

 private:
  StartRequest request_;
};

}  // namespace vestrope::app
