#pragma once

#include "shell/context.h"

namespace vestrope {

// Paints the frames, both forms and all values of the main screen.
void paintMainScreen(Context& ctx);
// The function-key loop; returns when the state has been handed to ORBELIN.
void runMenuLoop(Context& ctx);

}  // namespace vestrope
