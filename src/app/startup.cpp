/*
 * Carries the program from its command line to the hand-over that ends it. readCommandLine fills
 * request_, run moves the state out of it into runVestrope, and that either starts quessal at once
 * or builds the screen context and stays in the menu loop. The loop leaves through handOver, which
 * saves the state before starting the next program. Failures become a ProgramEnd holding an exit
 * status and one line of text.
 */
#include "app/startup.h"

#include <cstring>
#include <vector>

#include "app/menu_loop.h"
#include "app/print_jobs.h"
#include "ui/screen_drawing.h"

namespace vestrope::app {

namespace {

constexpr int kStateFileError = 2;
constexpr int kRunError = 1;
constexpr int kTerminalError = 2;

}  // namespace

bool runVestrope(platform::Machine& machine, std::optional<state::SuiteState> state,
                 const std::filesystem::path& statePath) {
  if (!state) return machine.startProgram("quessal", {});
  // quessal puts the settings into the user's own state file, rather than
  // starting a new one in the current directory.
  if (state->toneFrequency == 0) {
    // An empty path adds no argument, so quessal is started with none rather than with an empty
    // one.
    std::vector<std::string> arguments;
    if (!statePath.empty()) arguments.push_back(statePath.string());
    return machine.startProgram("quessal", arguments);
  }

  // The context takes over the state here, so the checks on it have to come before this line.
  ui::Context ctx(machine, std::move(*state), statePath);
  ctx.files.setPrintJobs(listingPrintJobs());
  ui::initialiseWorkingValues(ctx);
  ui::clearFrameInterior(ctx, 1, 1);
  forms::paintMainScreen(ctx);
  runMenuLoop(ctx);
  return true;
}

HandOverResult handOver(ui::Context& ctx, const char* program) {
  // The write comes first: if it fails nothing is started, and the menu loop can show the reason
  // and call again after a key.
  platform::Status written = state::writeStateFile(ctx.statePath, ctx.state);
  if (!written) {
    const platform::Fault& fault = written.fault();
    HandOverResult result;
    // An err of 0 carries no system error number to put into words, so the fault's own reason is
    // used.
    result.stateNotWritten = fault.err != 0 ? std::string(std::strerror(fault.err)) : fault.reason;
    return result;
  }
  return ctx.machine.startProgram(program, {ctx.statePath.string()});
}

StartRequest readStartRequest(int argc, const char* const* argv) {
  StartRequest request;
  // No operand is not an error: exitStatus stays 0 and state stays empty, which later leads
  // runVestrope to quessal.
  if (argc <= 1) return request;
  if (argc > 2) {
    request.exitStatus = kStateFileError;
    request.message = "vestrope: usage: vestrope [STATEFILE]";
    return request;
  }
  request.statePath = argv[1];
  platform::Result<state::SuiteState> read = state::readStateFile(request.statePath);
  if (!read) {
    request.exitStatus = kStateFileError;
    request.message =
        "vestrope: " + state::displayName(request.statePath) + ": " + read.fault().reason;
    return request;
  }
  request.state = std::move(read).value();
  return request;
}

platform::ProgramHelp VestropeProgram::help() const {
  platform::ProgramHelp help;
  help.name = "vestrope";
  help.operands = "[STATEFILE]";
  help.description =
      "The MailMerge export and listing of a Tarrowmere genealogy database, on\n"
      "the suite's screen of 80 x 25.\n"
      "\n"
      "STATEFILE is the suite-state file that names the database, the printer\n"
      "and the export file (see vestrope-state(5)). Without one, or with one\n"
      "that holds no settings, vestrope hands over to quessal. A state file\n"
      "whose name starts with '-' is given as ./-name or after --.\n";
  help.exitStatus =
      "Exit status: that of the program handed over to (ORBELIN or quessal);\n"
      "0 after --help or --version; 1 the run failed; 2 a usage error, a state\n"
      "file that cannot be used, or no usable terminal.\n";
  return help;
}

std::optional<platform::ProgramEnd> VestropeProgram::readCommandLine(int argc, char** argv) {
  request_ = readStartRequest(argc, argv);
  if (request_.exitStatus != 0) return platform::ProgramEnd{request_.exitStatus, request_.message};
  return std::nullopt;
}

platform::ProgramEnd VestropeProgram::run(platform::Machine& machine) {
  // The state is moved out of request_, so a second run would not find it; statePath stays and
  // picks the message below.
  if (runVestrope(machine, std::move(request_.state), request_.statePath)) return {};
  return {kRunError, request_.statePath.empty()
                         ? "vestrope: no suite state was given, and quessal cannot be started"
                         : "vestrope: the suite state holds no settings (toneFrequency 0), and "
                           "quessal cannot be started"};
}

platform::ProgramEnd VestropeProgram::stopped(const platform::StopReason& reason) {
  using platform::RunStop;
  // The note that the state was not handed on is added just for a run that was cut off; noTerminal
  // and fault share the plain line at the end.
  switch (reason.stop) {
    case RunStop::terminalUnusable:
      return {kTerminalError, "vestrope: " + reason.words};
    case RunStop::terminalClosed:
    case RunStop::signalled:
    case RunStop::leftAtSizeNotice:
      return {kRunError, "vestrope: " + reason.words + "; the state was not handed on"};
    case RunStop::noTerminal:
    case RunStop::fault:
      break;
  }
  return {kRunError, "vestrope: " + reason.words};
}

}  // namespace vestrope::app
