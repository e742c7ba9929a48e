#pragma once

#include <csignal>

namespace vestrope::platform {

// A hang-up of the terminal (or a signal that ends the program) is noted
// here by the terminal machine's signal handler, so that any wait of the
// program, for a key or for a device that takes no bytes, gives up at once
// instead of retrying after the interruption.
void noteHangUp() noexcept;
bool hangUpNoted() noexcept;
void clearHangUp() noexcept;

// The same for any signal that ends the program (SIGHUP, SIGTERM, SIGINT);
// safe in a signal handler. endingSignal() is the first one noted, 0 if none.
void noteEndingSignal(int signal) noexcept;
int endingSignal() noexcept;
// "SIGTERM" for SIGTERM, and so on for the three; null for none.
const char* endingSignalName() noexcept;

// The signals sent to end a program, or whose default is to end it,
// after which no temporary file of the program may stay: every one but
// SIGKILL, SIGPIPE and SIGXFSZ (ignored: a write error), the real-time
// ones (forEachEndingSignal) and those of a fault of the program itself
// (kFaultSignals).
inline constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,  SIGTERM,   SIGALRM,
                                         SIGUSR1, SIGUSR2, SIGXCPU,  SIGVTALRM, SIGPROF,
                                         SIGIO,   SIGPWR,  SIGSTKFLT};

// kEndingSignals, then the real-time signals, whose numbers are known
// only when the program runs.
template <typename Each>
void forEachEndingSignal(Each each) {
  for (int signal : kEndingSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// The signals of a fault (an abort, a bad access, a trap of a library
// out of memory): a temporary file goes with them too, where no
// sanitizer or debugger has taken them.
inline constexpr int kFaultSignals[] = {SIGABRT, SIGTRAP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS};

// The signal settings every program of the suite starts with: SIGPIPE is
// ignored, so that a reader that goes away (a pipe, a FIFO in place of a
// printer) is a write error the program reports, never its sudden end.
void prepareProgramSignals() noexcept;

// For the very end, once the terminal is given back and the message is
// out: a program stopped by SIGTERM or SIGINT ends by that signal, so that
// whatever started it sees why. Returns for a hang-up or no signal.
void endAsSignalled() noexcept;

}  // namespace vestrope::platform
