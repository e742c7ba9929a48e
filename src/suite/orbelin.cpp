/*
 * Shows a two-choice main menu and hands the suite's state file on to vestrope. Reading the
 * command line comes first: it loads the state and keeps it with its path. The run then moves the
 * state into the screen context, paints the menu once and loops on keys until vestrope starts or
 * the user quits. Vestrope is given the path alone, not the state in memory.
 */
#include "suite/orbelin.h"

#include <string>

#include "ui/context.h"
#include "ui/screen_drawing.h"

namespace vestrope::suite {

namespace {

constexpr std::string_view kPrompt = "Press V or Q.";

void paintMenu(ui::Context& ctx) {
  ui::setRole(ctx, ui::roleNormal);
  ctx.screen.clear();
  ui::setRole(ctx, ui::roleFrameActive);
  ui::drawFrame(ctx, 1, 1);
  ui::setRole(ctx, ui::roleHighlight);
  ui::writeAt(ctx, 3, 24, "TARROWMERE  -  MAIN MENU (ORBELIN)");
  ui::setRole(ctx, ui::roleNormal);
  ui::writeAt(ctx, 7, 24, "V   MailMerge export (vestrope)");
  ui::writeAt(ctx, 9, 24, "Q   Quit (or Esc)");
  ui::showStatusMessage(ctx, 2, kPrompt);
}

// Where the state is, for the last line: the user starts the suite on it again.
std::string keptIn(const std::filesystem::path& path) {
  // absolute() can fail, for instance when the current directory is gone; the path is then shown
  // as it was given.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return "the suite state is kept in " + state::displayName(ec ? path : absolute);
}

// Matches a letter in either case: for 'V' (86) it accepts 86 and 86 + 32 = 118, which is 'v'. The
// argument must be a capital letter, and an extended key never matches, whatever its code.
bool isKey(platform::Key key, char upper) {
  return !key.extended && (key.code == static_cast<std::uint8_t>(upper) ||
                           key.code == static_cast<std::uint8_t>(upper + ('a' - 'A')));
}

}  // namespace

bool runOrbelin(platform::Machine& machine, state::SuiteState state,
                const std::filesystem::path& statePath) {
  ui::Context ctx(machine, std::move(state), statePath);
  paintMenu(ctx);
  for (;;) {
    platform::Key key = machine.waitKey();
    if (isKey(key, 'V')) {
      if (machine.startProgram("vestrope", {statePath.string()})) return true;
      ui::setRole(ctx, ui::roleNormal);
      ui::showStatusMessage(ctx, 2, "vestrope cannot be started. Press any key.");
      ui::errorTone(ctx);
      // This key only dismisses the message: it is dropped, so a V or Q pressed here is not taken
      // as a menu choice.
      machine.waitKey();
      ui::showStatusMessage(ctx, 2, kPrompt);
    } else if (isKey(key, 'Q') || key.isEsc()) {
      return false;
    } else {
      ui::errorTone(ctx);
    }
  }
}

platform::ProgramHelp OrbelinProgram::help() const {
  platform::ProgramHelp help;
  help.name = "ORBELIN";
  help.operands = "STATEFILE";
  help.description =
      "The Tarrowmere suite's main menu, on the colours of the suite state in\n"
      "STATEFILE: V starts vestrope on it, Q or Esc quits.\n";
  help.exitStatus =
      "Exit status: that of vestrope after V; 0 quit, or after --help or\n"
      "--version; 1 the terminal could not be used or a signal stopped it;\n"
      "2 a usage error, or STATEFILE cannot be read or is not a valid state.\n";
  help.minOperands = 1;
  return help;
}

std::optional<platform::ProgramEnd> OrbelinProgram::readCommandLine(int argc, char** argv) {
  if (argc != 2) return platform::ProgramEnd{2, "ORBELIN: usage: ORBELIN STATEFILE"};
  path_ = argv[1];
  platform::Result<state::SuiteState> read = state::readStateFile(path_);
  if (!read)
    return platform::ProgramEnd{
        2, "ORBELIN: " + state::displayName(path_) + ": " + read.fault().reason};
  state_ = std::move(read).value();
  return std::nullopt;
}

platform::ProgramEnd OrbelinProgram::run(platform::Machine& machine) {
  // The state is moved out here, so the menu can run on it only once; path_ stays whole for the
  // messages here and in stopped().
  if (runOrbelin(machine, std::move(state_), path_)) return {};
  return {0, "ORBELIN: " + keptIn(path_)};
}

platform::ProgramEnd OrbelinProgram::stopped(const platform::StopReason& reason) {
  return {1, "ORBELIN: " + reason.words + "; " + keptIn(path_)};
}

}  // namespace vestrope::suite
