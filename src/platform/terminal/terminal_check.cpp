/*
 * Tests standard input, standard output, TERM and its terminfo entry in that order, and returns
 * the first failure as text.
 */
#include "platform/terminal/terminal_check.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace vestrope::platform {

std::string terminalUnusable() {
  if (::isatty(STDIN_FILENO) == 0) return "standard input is not a terminal";
  if (::isatty(STDOUT_FILENO) == 0) return "standard output is not a terminal";
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "TERM is not set";
  int error = 0;
  // Given a place for the error, setupterm returns instead of printing a message and ending the
  // program.
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    if (error < 0) return "the terminfo database cannot be found";
    return std::string("TERM \"") + type + "\" is not known to this system's terminfo";
  }
  // Only the answer was wanted; the terminal is taken later, by newterm.
  del_curterm(cur_term);
  return {};
}

}  // namespace vestrope::platform
