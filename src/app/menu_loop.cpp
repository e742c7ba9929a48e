#include "app/menu_loop.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "commands/export_screen.h"
#include "commands/listing_report.h"
#include "commands/settings_commands.h"
#include "forms/form.h"
#include "forms/main_screen_values.h"
#include "ui/screen_drawing.h"

namespace vestrope::app {

namespace {
using ui::statusLine::kRow;
constexpr int kLabelColumn = 8;

// A key of the main screen: its code, the row of its label in the function
// key box, the label, and the command it runs (none for F9, which leaves).
struct MenuKey {
  std::int16_t code;
  int labelRow;
  std::string_view label;
  std::function<void(ui::Context&)> MenuCommands::*command;
};
constexpr MenuKey kMenuKeys[] = {
    {59, 15, "F1", &MenuCommands::fileNames},     {60, 16, "F2", &MenuCommands::printerParameters},
    {61, 17, "F3", &MenuCommands::exportOptions}, {62, 18, "F4", &MenuCommands::createExport},
    {63, 19, "F5", &MenuCommands::listExport},    {67, 21, "F9", nullptr},
};

// The main-screen key of a key code, or none.
const MenuKey* menuKey(std::int16_t code) {
  for (const MenuKey& key : kMenuKeys)
    if (key.code == code) return &key;
  return nullptr;
}

constexpr auto kStatusWidth = static_cast<std::size_t>(ui::statusLine::kLastColumn);
constexpr std::string_view kCutMark = "...";

// The "Fn" at the start of a key's label in the function key box.
void writeKeyLabel(ui::Context& ctx, const MenuKey& key) {
  ui::writeAt(ctx, key.labelRow, kLabelColumn, std::string(key.label));
}

// Waits for a key that is F1 to F5 or F9, sounding the tone for any other.
std::int16_t waitCommandKey(ui::Context& ctx) {
  ui::setRole(ctx, ui::roleHighlight);
  for (;;) {
    // An ordinary character counts by its own code, so ";" acts as F1 and
    // "C" as F9, as they always have.
    std::int16_t code = ctx.machine.waitKey().code;
    if (menuKey(code) != nullptr) return code;
    ui::errorTone(ctx);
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
  std::string name = state::displayName(ec ? statePath : shown);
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

void leaveToMainMenu(ui::Context& ctx, const MenuCommands& commands) {
  ctx.files.closeAll();
  ui::setRole(ctx, ui::roleFrameActive);
  ui::drawFrame(ctx, 1, 1);
  ui::setRole(ctx, ui::roleNormal);
  // There is no way back into the menu: the user is asked to put right
  // what failed until ORBELIN starts.
  for (;;) {
    HandOverResult result;
    if (commands.handOverToMainMenu) result = commands.handOverToMainMenu(ctx);
    if (result.started) return;
    ui::setRole(ctx, ui::roleNormal);
    if (result.stateNotWritten) {
      ui::writeAt(ctx, kRow, 1, stateNotWrittenLine(ctx.statePath, *result.stateNotWritten));
    } else {
      ui::blankStatusColumns(ctx, 1, 21);
      ui::writeAt(ctx, kRow, 22, "Put PROGRAM disk in default drive...");
    }
    ctx.machine.waitKey();
    ui::clearStatusLine(ctx);
  }
}
}  // namespace

MenuCommands defaultMenuCommands() {
  MenuCommands commands;
  commands.fileNames = commands::editFileNames;
  commands.printerParameters = commands::editPrinterParameters;
  commands.exportOptions = commands::toggleExportOptions;
  commands.createExport = commands::createMailMergeFile;
  commands.listExport = commands::listExportFile;
  commands.handOverToMainMenu = [](ui::Context& c) { return handOver(c, "ORBELIN"); };
  return commands;
}

void runMenuLoop(ui::Context& ctx) { runMenuLoop(ctx, defaultMenuCommands()); }

void runMenuLoop(ui::Context& ctx, const MenuCommands& commands) {
  for (;;) {
    ctx.files.closeAll();
    ui::setRole(ctx, ui::roleNormal);
    ctx.screen.setCursorVisible(false);
    ctx.screen.moveCursor(kRow, 1);
    ui::clearStatusLine(ctx);
    // The last command's label, highlighted while it ran, is drawn plain again.
    const MenuKey* last = menuKey(ctx.keyCode);
    if (last != nullptr && last->command != nullptr) writeKeyLabel(ctx, *last);

    ctx.keyCode = waitCommandKey(ctx);
    const MenuKey& key = *menuKey(ctx.keyCode);
    writeKeyLabel(ctx, key);
    if (key.command == nullptr) {
      leaveToMainMenu(ctx, commands);
      return;
    }
    ui::setRole(ctx, ui::roleNormal);
    const std::function<void(ui::Context&)>& command = commands.*key.command;
    if (command) command(ctx);
  }
}

}  // namespace vestrope::app
