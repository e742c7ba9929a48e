#pragma once

#include <termios.h>

namespace vestrope::platform {

// What gives the terminal back when a signal ends the program (SIGHUP,
// SIGTERM, SIGINT). The signal is noted (platform/os/signals.h), so that the
// next key wait or poll gives up and the program comes to its own end,
// which gives the terminal back on the way out; when it has not done so
// within a grace time, or a second such signal comes, the terminal is
// given back from the signal handler itself and the process ends.
//
// Armed once the terminal is taken (the terminfo entry is loaded), since
// nothing can be looked up in a handler: endwin's capabilities are kept as
// bytes, with the terminal modes of before (null when they could not be
// read). Disarmed just before the terminal is given back in the ordinary
// way, which puts the earlier signal actions back.
void armSignalRescue(int outputFd, int inputFd, const termios* shellModes);
void disarmSignalRescue();

}  // namespace vestrope::platform
