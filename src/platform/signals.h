#pragma once

namespace vestrope::platform {

// A hang-up of the terminal (or a signal that ends the program) is noted
// here by the terminal machine's signal handler, so that any wait of the
// program, for a key or for a device that takes no bytes, gives up at once
// instead of retrying after the interruption.
void noteHangUp() noexcept;
bool hangUpNoted() noexcept;
void clearHangUp() noexcept;

}  // namespace vestrope::platform
