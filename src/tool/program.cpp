/*
 * Takes a program through its first steps and through the ends that need no run. startProgram
 * fills the standard streams before it sets the signal handlers, and stops there if the streams
 * cannot be had. answerWithoutRun and noMemory print their text and return the exit status, which
 * the caller passes on.
 */
#include "tool/program.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/os/atomic_writer.h"
#include "platform/os/program_options.h"
#include "platform/os/signals.h"
#include "platform/os/standard_streams.h"

namespace vestrope::tool {

namespace {

void removeTemporaryAndEnd(int signal) {
  platform::removeTemporaryFile();
  // The default action is put back first. The raised signal is blocked while its own handler runs,
  // so it stays pending and ends the program as the handler returns, with a status that names the
  // signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void installSignalHandlers() {
  platform::prepareProgramSignals();
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = removeTemporaryAndEnd;
  sigemptyset(&action.sa_mask);
  platform::forEachEndingSignal([&action](int signal) { sigaction(signal, &action, nullptr); });
  // A fault's signal ends the program as it would have, the temporary
  // file gone first; one a sanitizer handles is left to it.
  for (int signal : platform::kFaultSignals) {
    struct sigaction before {};
    // sa_handler may share its storage with sa_sigaction, so SIG_DFL counts only when SA_SIGINFO
    // is off as well.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL &&
        (before.sa_flags & SA_SIGINFO) == 0)
      sigaction(signal, &action, nullptr);
  }
}

bool startProgram(std::string_view name) {
  if (!platform::fillClosedStandardStreams()) {
    std::fputs((std::string(name) + ": /dev/null cannot be opened\n").c_str(), stderr);
    return false;
  }
  installSignalHandlers();
  return true;
}

int answerWithoutRun(const ProgramText& text, bool help, bool version, const std::string& helpText,
                     const std::string& usageError) {
  // Help goes before the version, and either goes before a usage error.
  if (help) {
    std::cout << helpText;
    return platform::flushedStatus(std::cout);
  }
  if (version) {
    std::cout << platform::versionText(text.name);
    return std::cout.flush() ? 0 : 1;
  }
  std::cerr << text.name << ": " << usageError << '\n' << usageText(text);
  return platform::kUsageErrorStatus;
}

int noMemory(std::string_view name) {
  std::cerr << name << ": " << kNoMemory << '\n';
  return 1;
}

}  // namespace vestrope::tool
