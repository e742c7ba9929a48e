#pragma once

#include <string>

namespace vestrope::platform {

// Why the program cannot take the terminal it was started on, in a few
// words for standard error ("standard input is not a terminal"), or empty
// when it can. Asked before anything is shown, so that a program started
// on a file, a pipe or a wrong TERM neither paints into the file nor waits
// unseen.
std::string terminalUnusable();

}  // namespace vestrope::platform
