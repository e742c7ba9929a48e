#pragma once

#include <csignal>
#include <ostream>

namespace vestrope::platform {

// The first thing every program of the suite does: a standard descriptor
// (0, 1 or 2) that was closed when the program started is opened on
// /dev/null, so that no file the program opens later becomes its standard
// output and is written over by what was meant for it. False when
// /dev/null cannot be opened; the program must then end at once.
bool fillClosedStandardStreams() noexcept;

// Whether descriptor 0, 1 or 2 was closed at the start, before it was
// filled.
bool closedAtStart(int descriptor) noexcept;

// The status a shell shows for a program ended by SIGPIPE: the programs
// end with it, quietly, when the reader of their output goes away.
inline constexpr int kBrokenPipeStatus = 128 + SIGPIPE;

// `status` when what was written to `out` reached its reader;
// kBrokenPipeStatus when the reader went away; 1 on any other failure.
int flushedStatus(std::ostream& out, int status = 0);

}  // namespace vestrope::platform
