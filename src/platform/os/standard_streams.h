#pragma once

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

}  // namespace vestrope::platform
