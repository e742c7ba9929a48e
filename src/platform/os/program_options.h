#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vestrope::platform {

// The one version of every program of the suite, set by the build.
std::string_view suiteVersion();

// What --version prints, as GNU tools give it: the program's name and
// version, the copyright and the licence.
std::string versionText(std::string_view program);

// What a program says of itself for --help and in a usage error.
struct ProgramHelp {
  std::string name;         // "vestrope"
  std::string operands;     // the usage line after the options: "[STATEFILE]"
  std::string description;  // the help between the usage line and the options
  std::string exitStatus;   // the help's closing lines
  int minOperands = 0;
  int maxOperands = 1;
};

// What the options common to the suite's programs ask for.
struct CommonOptions {
  enum class Action { run, help, version, usageError };
  Action action = Action::run;
  // The arguments that are no option, in their order; -- ends the options.
  std::vector<std::string> operands;
  // The help or the version for standard output, or the usage error (its
  // reason, the usage line and where to find more) for standard error.
  std::string text;
};

inline constexpr int kUsageErrorStatus = 2;

// -h/--help, -V/--version and --, read as GNU tools read them
// (readCommandLine); any other argument that starts with a dash (a lone
// "-" is an operand) is a usage error, as is a count of operands outside
// the program's.
CommonOptions readCommonOptions(const ProgramHelp& help, int argc, const char* const* argv);

// The help as --help prints it, and the short usage of a usage error.
std::string helpText(const ProgramHelp& help);
std::string usageText(const ProgramHelp& help);

}  // namespace vestrope::platform
