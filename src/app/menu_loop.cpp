#include "app/menu_loop.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/export_screen.h"
#include "forms/form.h"
#include "commands/listing_report.h"
#include "commands/settings_commands.h"
#include "forms/main_screen_values.h"
#include "ui/screen_drawing.h"
#include "app/startup.h"

namespace vestrope {

namespace {
using statusLine::kRow;
constexpr int kLabelColumn = 8;
constexpr std::int16_t kFirstCommand = 59;  // F1
constexpr std::int16_t kLastCommand = 63;   // F5
constexpr std::int16_t kExitKey = 67;       // F9
constexpr int kExitLabelRow = 21;
constexpr auto kStatusWidth = static_cast<std::size_t>(statusLine::kLastColumn);
constexpr std::string_view kCutMark = "...";

// The "Fn" at the start of a command's label; F1 to F5 lie on rows 15 to 19.
void writeCommandLabel(Context& ctx, std::int16_t keyCode) {
  std::string label = {'F', static_cast<char>('0' + (keyCode - 58))};
  writeAt(ctx, keyCode - 44, kLabelColumn, label);
}

void runCommand(Context& ctx, const MenuCommands& commands, std::int16_t keyCode) {
  const std::function<void(Context&)>* command = nullptr;
  switch (keyCode) {
    case 59:
      command = &commands.fileNames;
      break;
    case 60:
      command = &commands.printerParameters;
      break;
    case 61:
      command = &commands.exportOptions;
      break;
    case 62:
      command = &commands.createExport;
      break;
    case 63:
      command = &commands.listExport;
      break;
    default:
      break;
  }
  if (command != nullptr && *command) (*command)(ctx);
}

// Waits for a key that is F1 to F5 or F9, sounding the tone for any other.
std::int16_t waitCommandKey(Context& ctx) {
  setRole(ctx, roleHighlight);
  for (;;) {
    // An ordinary character counts by its own code, so ";" acts as F1 and
    // "C" as F9, as they always have.
    std::int16_t code = ctx.machine.waitKey().code;
    if (code == kExitKey || (code >= kFirstCommand && code <= kLastCommand)) return code;
    errorTone(ctx);
  }
}

// No disk will help when the state file cannot be written: the line
// names the file and the system's reason, the path cut from the left when
// the line would not fit, so that the file's own name and the reason stay.
std::string stateNotWrittenLine(const std::filesystem::path& statePath, const std::string& reason) {
  const std::string lead = "Unable to write ";
  const std::string tail = ": " + reason;
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(statePath, ec);
  std::string name = displayName(ec ? statePath : shown);
  std::size_t used = lead.size() + tail.size();
  std::size_t room = used < kStatusWidth ? kStatusWidth - used : 0;
  if (name.size() > room) {
    std::size_t kept = room > kCutMark.size() ? room - kCutMark.size() : 0;
    name = std::string(kCutMark) + name.substr(name.size() - kept);
  }
  std::string line = lead + name + tail;
  line.resize(kStatusWidth, ' ');
  return line;
}

void leaveToMainMenu(Context& ctx, const MenuCommands& commands) {
  ctx.files.closeAll();
  setRole(ctx, roleFrameActive);
  drawFrame(ctx, 1, 1);
  setRole(ctx, roleNormal);
  // There is no way back into the menu: the user is asked to put right
  // what failed until ORBELIN starts.
  for (;;) {
    HandOverResult result;
    if (commands.handOverToMainMenu) result = commands.handOverToMainMenu(ctx);
    if (result.started) return;
    setRole(ctx, roleNormal);
    if (result.stateNotWritten) {
      writeAt(ctx, kRow, 1, stateNotWrittenLine(ctx.statePath, *result.stateNotWritten));
    } else {
      blankStatusColumns(ctx, 1, 21);
      writeAt(ctx, kRow, 22, "Put PROGRAM disk in default drive...");
    }
    ctx.machine.waitKey();
    clearStatusLine(ctx);
  }
}
}  // namespace

MenuCommands defaultMenuCommands() {
  MenuCommands commands;
  commands.fileNames = editFileNames;
  commands.printerParameters = editPrinterParameters;
  commands.exportOptions = toggleExportOptions;
  commands.createExport = createMailMergeFile;
  commands.listExport = listExportFile;
  commands.handOverToMainMenu = [](Context& c) { return handOver(c, "ORBELIN"); };
  return commands;
}

void runMenuLoop(Context& ctx) { runMenuLoop(ctx, defaultMenuCommands()); }

void runMenuLoop(Context& ctx, const MenuCommands& commands) {
  for (;;) {
    ctx.files.closeAll();
    setRole(ctx, roleNormal);
    ctx.screen.setCursorVisible(false);
    ctx.screen.moveCursor(kRow, 1);
    clearStatusLine(ctx);
    if (ctx.keyCode >= kFirstCommand && ctx.keyCode <= kLastCommand) {
      writeCommandLabel(ctx, ctx.keyCode);
    }

    ctx.keyCode = waitCommandKey(ctx);
    if (ctx.keyCode == kExitKey) {
      writeAt(ctx, kExitLabelRow, kLabelColumn, "F9");
      leaveToMainMenu(ctx, commands);
      return;
    }
    writeCommandLabel(ctx, ctx.keyCode);
    setRole(ctx, roleNormal);
    runCommand(ctx, commands, ctx.keyCode);
  }
}

}  // namespace vestrope
