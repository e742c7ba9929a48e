#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrope::platform {

// One option a program takes: its long name (without the dashes), its
// letter, or both.
struct OptionSpec {
  std::string_view longName;  // "format"; empty for a letter only
  char letter = 0;            // 'f'; 0 for a long name only
  bool takesValue = false;
  int id = 0;
  // A long option whose value, when it has one, follows an '='
  // ("--print=QUEUE"); "--print" alone has none. Not with takesValue.
  bool optionalValue = false;
};

struct GivenOption {
  int id = 0;
  std::string value;
  // The option as a message names it: "--format" or "-f".
  std::string spelled;
};

// The command line read as GNU getopt_long reads it: letters grouped
// ("-vf csv", "-fcsv"), a long option by any prefix that names one option
// only, its value after '=' or as the next argument, options and operands
// in any order, a lone "-" an operand and "--" the end of the options.
struct CommandLine {
  // In the order given, up to the first fault; a program acts on them in
  // that order, so that "--help --bogus" is help and "--bogus --help" the
  // fault.
  std::vector<GivenOption> options;
  std::vector<std::string> operands;
  // The first fault in GNU's words ("unrecognized option '--x'", "option
  // '--da' is ambiguous; possibilities: '--database' '--dates'"); empty
  // when none.
  std::string fault;
};

CommandLine readCommandLine(std::span<const OptionSpec> specs, int argc, const char* const* argv);

}  // namespace vestrope::platform
