#include "suite/orbelin.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/signals.h"
#include "platform/terminal/terminal_check.h"
#include "platform/terminal/terminal_machine.h"
#include "ui/context.h"
#include "ui/screen_means.h"

namespace vestrope::suite {

namespace {

constexpr std::string_view kPrompt = "Press V or Q.";

void paintMenu(Context& ctx) {
  setRole(ctx, roleNormal);
  ctx.screen.clear();
  setRole(ctx, roleFrameActive);
  drawFrame(ctx, 1, 1);
  setRole(ctx, roleHighlight);
  writeAt(ctx, 3, 24, "TARROWMERE  -  MAIN MENU (ORBELIN)");
  setRole(ctx, roleNormal);
  writeAt(ctx, 7, 24, "V   MailMerge export (vestrope)");
  writeAt(ctx, 9, 24, "Q   Quit (or Esc)");
  showStatusMessage(ctx, 2, kPrompt);
}

bool isKey(platform::Key key, char upper) {
  return !key.extended && (key.code == static_cast<std::uint8_t>(upper) ||
                           key.code == static_cast<std::uint8_t>(upper + ('a' - 'A')));
}

}  // namespace

bool runOrbelin(platform::Machine& machine, SuiteState state,
                const std::filesystem::path& statePath) {
  Context ctx(machine, std::move(state), statePath);
  paintMenu(ctx);
  for (;;) {
    platform::Key key = machine.waitKey();
    if (isKey(key, 'V')) {
      if (machine.startProgram("vestrope", {statePath.string()})) return true;
      setRole(ctx, roleNormal);
      showStatusMessage(ctx, 2, "vestrope cannot be started. Press any key.");
      errorTone(ctx);
      machine.waitKey();
      showStatusMessage(ctx, 2, kPrompt);
    } else if (isKey(key, 'Q') || key.isEsc()) {
      return false;
    } else {
      errorTone(ctx);
    }
  }
}

int orbelinMain(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "ORBELIN: usage: ORBELIN STATEFILE\n");
    return 2;
  }
  std::filesystem::path path = argv[1];
  StateResult read = readStateFile(path);
  if (!read.state) {
    std::fprintf(stderr, "ORBELIN: %s: %s\n", displayName(path).c_str(), read.error.c_str());
    return 2;
  }
  std::string failure;
  bool started = false;
  {
    const std::string unusable = platform::terminalUnusable();
    std::unique_ptr<platform::Machine> machine =
        unusable.empty() ? platform::makeTerminalMachine() : nullptr;
    if (!unusable.empty()) {
      failure = unusable;
    } else if (!machine) {
      failure = "the terminal cannot be used";
    } else {
      try {
        started = runOrbelin(*machine, std::move(*read.state), path);
      } catch (const platform::KeyboardClosed&) {
        const char* signal = platform::endingSignalName();
        failure = signal != nullptr && platform::endingSignal() != SIGHUP
                      ? std::string("stopped by ") + signal
                      : "the terminal has closed";
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
  }
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  std::string kept = "the suite state is kept in " + displayName(ec ? path : absolute);
  if (!failure.empty()) {
    std::fprintf(stderr, "ORBELIN: %s; %s\n", failure.c_str(), kept.c_str());
    platform::endAsSignalled();
    return 1;
  }
  if (!started) std::fprintf(stderr, "ORBELIN: %s\n", kept.c_str());
  return 0;
}

}  // namespace vestrope::suite
