#include "platform/signals.h"

#include <csignal>

namespace vestrope::platform {

namespace {
// Written from a signal handler: nothing but a sig_atomic_t will do.
volatile std::sig_atomic_t hangUp = 0;
}  // namespace

void noteHangUp() noexcept { hangUp = 1; }
bool hangUpNoted() noexcept { return hangUp != 0; }
void clearHangUp() noexcept { hangUp = 0; }

}  // namespace vestrope::platform
