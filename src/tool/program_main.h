/*
 * Carries a program from its start to its exit status: a failed start gives 1, a command line
 * without a request is answered without a run, and otherwise the status is the one `run` returns.
 */
#pragma once

#include <iostream>
#include <new>

#include "tool/program.h"

namespace vestrope::tool {

// The try block is the whole function body, so a std::bad_alloc from the parse and one from the
// run end alike.
template <class Request>
int programMain(const OptionTable<Request>& table, int argc, const char* const* argv,
                int (*run)(const Request&, std::ostream& out, std::ostream& err)) try {
  if (!startProgram(table.text.name)) return 1;
  const Parsed<Request> parsed = table.parse(argc, argv);
  if (!parsed.request)
    return answerWithoutRun(table.text, parsed.help, parsed.version,
                            parsed.help ? table.helpText() : std::string(), parsed.usageError);
  return run(*parsed.request, std::cout, std::cerr);
} catch (const std::bad_alloc&) {
  return noMemory(table.text.name);
}

}  // namespace vestrope::tool
