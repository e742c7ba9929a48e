#include "platform/terminal/signal_rescue.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/os/signals.h"

namespace vestrope::platform {

namespace {

// How long the program has, after a signal that ends it, to come to its
// own end (the next key wait or poll gives up, the terminal is given back
// on the way out); after that the terminal is given back from the signal
// handler itself and the process ends.
constexpr unsigned kEndingGraceSeconds = 2;

// The signals the screen program comes to its own end on.
constexpr int kRescuedSignals[] = {SIGHUP, SIGTERM, SIGINT};

// The bytes of endwin's capabilities and the terminal modes of before,
// prepared while the terminal is taken.
struct Rescue {
  char bytes[512] = {};
  std::size_t length = 0;
  int outputFd = -1;
  int inputFd = -1;
  termios shellModes{};
  bool haveShellModes = false;
};
Rescue rescue;
volatile std::sig_atomic_t rescueReady = 0;

bool armed = false;
struct sigaction oldEndingActions[std::size(kRescuedSignals)]{};
struct sigaction oldGraceAction {};

[[noreturn]] void rescueAndEnd() noexcept {
  if (rescueReady != 0) {
    if (rescue.length > 0) {
      const ssize_t written = ::write(rescue.outputFd, rescue.bytes, rescue.length);
      (void)written;
    }
    if (rescue.haveShellModes) ::tcsetattr(rescue.inputFd, TCSANOW, &rescue.shellModes);
  }
  endAsSignalled();
  ::_exit(1);
}

extern "C" void onGraceOver(int) { rescueAndEnd(); }

extern "C" void onEndingSignal(int signal) {
  // A second one does not wait for the program any longer.
  if (hangUpNoted()) rescueAndEnd();
  noteEndingSignal(signal);
  ::alarm(kEndingGraceSeconds);
}

// A capability's bytes without their padding ("$<5>"), which only tputs
// understands.
void appendCapability(Rescue& into, const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  for (const char* c = value; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
        c = end;
        continue;
      }
    }
    if (into.length < sizeof into.bytes) into.bytes[into.length++] = *c;
  }
}

}  // namespace

void armSignalRescue(int outputFd, int inputFd, const termios* shellModes) {
  clearHangUp();
  rescueReady = 0;
  rescue = Rescue{};
  rescue.outputFd = outputFd;
  rescue.inputFd = inputFd;
  if (shellModes != nullptr) {
    rescue.shellModes = *shellModes;
    rescue.haveShellModes = true;
  }
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) appendCapability(rescue, name);
  rescueReady = 1;

  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kRescuedSignals) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: a hang-up must end the wait for a key.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < std::size(kRescuedSignals); ++i) {
    sigaction(kRescuedSignals[i], &action, &oldEndingActions[i]);
  }
  struct sigaction grace {};
  grace.sa_handler = onGraceOver;
  sigemptyset(&grace.sa_mask);
  sigaction(SIGALRM, &grace, &oldGraceAction);
  armed = true;
}

void disarmSignalRescue() {
  if (!armed) return;
  armed = false;
  // The terminal is given back right after this; what remains of the way
  // out is short.
  ::alarm(0);
  rescueReady = 0;
  for (std::size_t i = 0; i < std::size(kRescuedSignals); ++i) {
    sigaction(kRescuedSignals[i], &oldEndingActions[i], nullptr);
  }
  sigaction(SIGALRM, &oldGraceAction, nullptr);
}

}  // namespace vestrope::platform
