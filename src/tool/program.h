#pragma once

// The start and the end every command-line program of the suite shares:
// closed standard streams filled, the signals set, the option table read
// (help, version, a usage error with its usage), the run, and memory
// that cannot be had as one line.

#include <iosfwd>
#include <string_view>

#include "tool/options.h"

namespace vestrope::tool {

inline constexpr const char* kNoMemory = "not enough memory";

// The ending signals (platform::forEachEndingSignal) and the fault
// signals no sanitizer took remove the temporary file being written and
// end the program by the signal. SIGPIPE is ignored, so that a reader
// that goes away is a write error, and so is SIGXFSZ, so that a file
// grown past the size limit is one too (EFBIG).
void installSignalHandlers();

// The program's first steps: the standard streams a caller left closed
// opened on /dev/null, the signal handlers. False, with the message on
// standard error, when /dev/null cannot be opened.
bool startProgram(std::string_view name);

// What the reading of the command line ends in when it is no request:
// the help or the version on standard output (0, or 1 when it cannot be
// written), or the usage error and the usage on standard error (2).
int answerWithoutRun(const ProgramText& text, bool help, bool version, const std::string& helpText,
                     const std::string& usageError);

// "NAME: not enough memory" on standard error; 1.
int noMemory(std::string_view name);

// The whole program: its start, its table read, and `run` with the
// request, standard output and standard error.
template <class Request>
int programMain(const OptionTable<Request>& table, int argc, const char* const* argv,
                int (*run)(const Request&, std::ostream& out, std::ostream& err));

}  // namespace vestrope::tool

#include "tool/program_main.h"
