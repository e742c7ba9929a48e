/*
 * Both functions return at once, painting nothing and reading no key.
 */
#include "shell/main_screen.h"

namespace vestrope {

void paintMainScreen(Context&) {}

void runMenuLoop(Context&) {}

}  // namespace vestrope
