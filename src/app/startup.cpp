#include "app/startup.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "platform/signals.h"
#include "platform/terminal/terminal_check.h"
#include "platform/terminal/terminal_machine.h"
#include "app/menu_loop.h"
#include "ui/screen_means.h"

namespace vestrope {

namespace {

constexpr int kStateFileError = 2;
constexpr int kRunError = 1;
constexpr int kTerminalError = 2;

}  // namespace

bool runVestrope(platform::Machine& machine, std::optional<SuiteState> state,
                 const std::filesystem::path& statePath) {
  if (!state) return machine.startProgram("quessal", {});
  // quessal puts the settings into the user's own state file, rather than
  // starting a new one in the current directory.
  if (state->toneFrequency == 0) {
    std::vector<std::string> arguments;
    if (!statePath.empty()) arguments.push_back(statePath.string());
    return machine.startProgram("quessal", arguments);
  }

  Context ctx(machine, std::move(*state), statePath);
  initialiseWorkingValues(ctx);
  clearFrameInterior(ctx, 1, 1);
  paintMainScreen(ctx);
  runMenuLoop(ctx);
  return true;
}

HandOverResult handOver(Context& ctx, const char* program) {
  platform::Status written = writeStateFile(ctx.statePath, ctx.state);
  if (!written) {
    const platform::Fault& fault = written.fault();
    HandOverResult result;
    result.stateNotWritten = fault.err != 0 ? std::string(std::strerror(fault.err)) : fault.reason;
    return result;
  }
  return ctx.machine.startProgram(program, {ctx.statePath.string()});
}

StartRequest readStartRequest(int argc, const char* const* argv) {
  StartRequest request;
  if (argc <= 1) return request;
  if (argc > 2) {
    request.exitStatus = kStateFileError;
    request.message = "vestrope: usage: vestrope [STATEFILE]";
    return request;
  }
  request.statePath = argv[1];
  platform::Result<SuiteState> read = readStateFile(request.statePath);
  if (!read) {
    request.exitStatus = kStateFileError;
    request.message = "vestrope: " + displayName(request.statePath) + ": " + read.fault().reason;
    return request;
  }
  request.state = std::move(read).value();
  return request;
}

int vestropeMain(int argc, char** argv) {
  StartRequest request = readStartRequest(argc, argv);
  if (request.exitStatus != 0) {
    std::fprintf(stderr, "%s\n", request.message.c_str());
    return request.exitStatus;
  }
  const std::string unusable = platform::terminalUnusable();
  if (!unusable.empty()) {
    std::fprintf(stderr, "vestrope: %s\n", unusable.c_str());
    return kTerminalError;
  }

  // Whatever ends the run, the terminal is given back before anything is
  // said on standard error.
  std::string failure;
  bool ran = false;
  {
    std::unique_ptr<platform::Machine> machine = platform::makeTerminalMachine();
    if (!machine) {
      std::fprintf(stderr, "vestrope: the terminal cannot be used\n");
      return kRunError;
    }
    try {
      ran = runVestrope(*machine, std::move(request.state), request.statePath);
      if (!ran) {
        failure = request.statePath.empty()
                      ? "no suite state was given, and quessal cannot be started"
                      : "the suite state holds no settings (toneFrequency 0), and quessal cannot "
                        "be started";
      }
    } catch (const platform::KeyboardClosed&) {
      const char* signal = platform::endingSignalName();
      failure = signal != nullptr && platform::endingSignal() != SIGHUP
                    ? std::string("stopped by ") + signal + "; the state was not handed on"
                    : "the terminal has closed; the state was not handed on";
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "vestrope: %s\n", failure.c_str());
    platform::endAsSignalled();
    return kRunError;
  }
  return 0;
}

}  // namespace vestrope
