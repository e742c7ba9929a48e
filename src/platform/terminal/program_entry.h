#pragma once

#include <optional>
#include <string>

#include "platform/machine/machine.h"
#include "platform/os/program_options.h"

namespace vestrope::platform {

// How a program of the suite ends: its exit status, and the one line it
// says on standard error (nothing when empty).
struct ProgramEnd {
  int exitStatus = 0;
  std::string message;
};

// Why a run on the terminal did not come to its own end.
enum class RunStop {
  terminalUnusable,  // found before anything was shown: no terminal, a wrong TERM
  noTerminal,        // the terminal could not be set up
  terminalClosed,    // the keyboard closed: a hang-up, or the terminal went away
  signalled,         // stopped by SIGTERM or SIGINT
  leftAtSizeNotice,  // Ctrl-C while the window was too small for the screen
  fault,             // the program gave up with an exception
};

struct StopReason {
  RunStop stop = RunStop::fault;
  // The same in a few words for standard error ("the terminal has
  // closed", "stopped by SIGTERM", the exception's own text).
  std::string words;
};

// A program of the suite as the entry sees it, in three steps.
class TerminalProgram {
 public:
  virtual ~TerminalProgram() = default;
  // Its name, usage and help: the entry answers --help, --version and a
  // usage error from it before the command line is read.
  virtual ProgramHelp help() const = 0;
  // The command line, read before the terminal is taken, with the
  // options and -- taken out: the program's name and its operands. An end
  // given here is the program's end.
  virtual std::optional<ProgramEnd> readCommandLine(int argc, char** argv) = 0;
  // The work on the terminal's machine.
  virtual ProgramEnd run(Machine& machine) = 0;
  // The end of a run that did not come to its own, asked once the
  // terminal has been given back.
  virtual ProgramEnd stopped(const StopReason& reason) = 0;
};

// The entry of every program of the suite: the closed standard
// descriptors filled, the signal settings, the common options, the
// command line, the terminal check, the terminal machine and the run.
// Whatever ends the run, the terminal is given back before anything is
// said on standard error; a program that fails after SIGTERM or SIGINT
// ends by that signal. Returns the exit status.
int programMain(TerminalProgram& program, int argc, char** argv);

}  // namespace vestrope::platform
