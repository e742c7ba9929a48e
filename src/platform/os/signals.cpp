/*
 * Keeps the first ending signal in one flag, which a handler sets, waits can poll and
 * endAsSignalled reads last.
 */
#include "platform/os/signals.h"

#include <csignal>

namespace vestrope::platform {

namespace {
// Written from a signal handler: nothing but a sig_atomic_t will do.
volatile std::sig_atomic_t noted = 0;
}  // namespace

void noteEndingSignal(int signal) noexcept {
  // A later signal does not replace the first: SIGTERM after SIGHUP leaves SIGHUP, and
  // endAsSignalled then returns.
  if (noted == 0) noted = signal;
}
void noteHangUp() noexcept { noteEndingSignal(SIGHUP); }
bool hangUpNoted() noexcept { return noted != 0; }
int endingSignal() noexcept { return noted; }
void clearHangUp() noexcept { noted = 0; }

const char* endingSignalName() noexcept {
  switch (noted) {
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return nullptr;
  }
}

void prepareProgramSignals() noexcept { std::signal(SIGPIPE, SIG_IGN); }

void endAsSignalled() noexcept {
  const int signal = noted;
  if (signal != SIGTERM && signal != SIGINT) return;
  // The default action must be back before the raise, or a handler still installed would run
  // instead.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace vestrope::platform
