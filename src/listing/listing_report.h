#pragma once

#include "shell/context.h"

namespace vestrope {

// F5: list the export file on the screen, a printer or into a file.
void listExportFile(Context& ctx);

}  // namespace vestrope
