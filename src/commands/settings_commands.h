#pragma once

#include "ui/context.h"

namespace vestrope::commands {

// F1: change the six file names.
void editFileNames(ui::Context& ctx);
// F2: change the printer parameters, loading a set-up from the table.
void editPrinterParameters(ui::Context& ctx);
// F3: switch the export options with the digit keys.
void toggleExportOptions(ui::Context& ctx);

}  // namespace vestrope::commands
