#pragma once

#include <functional>

#include "app/startup.h"
#include "forms/main_screen_values.h"
#include "ui/context.h"

namespace vestrope::app {

// What the menu loop runs for each key: the commands F1 to F5, and the
// hand-over to ORBELIN for F9.
struct MenuCommands {
  std::function<void(ui::Context&)> fileNames;
  std::function<void(ui::Context&)> printerParameters;
  std::function<void(ui::Context&)> exportOptions;
  std::function<void(ui::Context&)> createExport;
  std::function<void(ui::Context&)> listExport;
  std::function<HandOverResult(ui::Context&)> handOverToMainMenu;
};
// The program's own commands.
MenuCommands defaultMenuCommands();

// The function-key loop; returns when the state has been handed to ORBELIN.
void runMenuLoop(ui::Context& ctx);
void runMenuLoop(ui::Context& ctx, const MenuCommands& commands);

}  // namespace vestrope::app
