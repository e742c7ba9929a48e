#include "platform/terminal/program_entry.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/signals.h"
#include "platform/os/standard_streams.h"
#include "platform/terminal/terminal_check.h"
#include "platform/terminal/terminal_machine.h"

namespace vestrope::platform {

namespace {

// A closed keyboard is a stop by signal when SIGTERM or SIGINT ended it;
// a hang-up is the terminal closing.
StopReason keyboardStop() {
  const char* signal = endingSignalName();
  if (signal != nullptr && endingSignal() != SIGHUP)
    return {RunStop::signalled, std::string("stopped by ") + signal};
  return {RunStop::terminalClosed, "the terminal has closed"};
}

// The run on the terminal, or why there was none or it broke off. The
// machine, and with it the terminal, is gone when this returns.
std::optional<StopReason> runOnTerminal(TerminalProgram& program, ProgramEnd& end) {
  std::string unusable = terminalUnusable();
  if (!unusable.empty()) return StopReason{RunStop::terminalUnusable, std::move(unusable)};
  std::unique_ptr<Machine> machine = makeTerminalMachine();
  if (!machine) return StopReason{RunStop::noTerminal, "the terminal cannot be used"};
  try {
    end = program.run(*machine);
  } catch (const LeftAtSizeNotice& e) {
    return StopReason{RunStop::leftAtSizeNotice, e.what()};
  } catch (const KeyboardClosed&) {
    return keyboardStop();
  } catch (const std::exception& e) {
    return StopReason{RunStop::fault, e.what()};
  }
  return std::nullopt;
}

}  // namespace

int programMain(TerminalProgram& program, int argc, char** argv) {
  if (!fillClosedStandardStreams()) {
    std::fprintf(stderr, "%s: /dev/null cannot be opened\n", program.help().name.c_str());
    return 1;
  }
  prepareProgramSignals();
  CommonOptions options = readCommonOptions(program.help(), argc, argv);
  switch (options.action) {
    case CommonOptions::Action::help:
    case CommonOptions::Action::version:
      // A help that cannot be written (a closed pipe, a full disk) is no success.
      std::fputs(options.text.c_str(), stdout);
      return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    case CommonOptions::Action::usageError:
      std::fputs(options.text.c_str(), stderr);
      return kUsageErrorStatus;
    case CommonOptions::Action::run:
      break;
  }
  std::vector<char*> arguments{argv[0]};
  for (std::string& operand : options.operands) arguments.push_back(operand.data());
  arguments.push_back(nullptr);
  std::optional<ProgramEnd> end =
      program.readCommandLine(static_cast<int>(arguments.size() - 1), arguments.data());
  if (!end) {
    end.emplace();
    if (std::optional<StopReason> stop = runOnTerminal(program, *end)) end = program.stopped(*stop);
  }
  if (!end->message.empty()) std::fprintf(stderr, "%s\n", end->message.c_str());
  if (end->exitStatus != 0) endAsSignalled();
  return end->exitStatus;
}

}  // namespace vestrope::platform
