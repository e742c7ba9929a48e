#pragma once

#include <functional>

#include "forms/main_screen_values.h"
#include "ui/context.h"
#include "app/startup.h"

namespace vestrope {

// What the menu loop runs for each key: the commands F1 to F5, and the
// hand-over to ORBELIN for F9.
struct MenuCommands {
  std::function<void(Context&)> fileNames;
  std::function<void(Context&)> printerParameters;
  std::function<void(Context&)> exportOptions;
  std::function<void(Context&)> createExport;
  std::function<void(Context&)> listExport;
  std::function<HandOverResult(Context&)> handOverToMainMenu;
};
// The program's own commands.
MenuCommands defaultMenuCommands();

// The function-key loop; returns when the state has been handed to ORBELIN.
void runMenuLoop(Context& ctx);
void runMenuLoop(Context& ctx, const MenuCommands& commands);

}  // namespace vestrope
