/*
 * Builds a program's version, usage and help texts from its ProgramHelp and sorts its arguments
 * into options and operands. Nothing is printed and nothing exits here: readCommonOptions returns
 * an action with the text to show, or the operands, and leaves the rest to its caller.
 */
#include "platform/program_options.h"

namespace vestrope::platform {

std::string_view suiteVersion() { return VESTROPE_VERSION; }

std::string versionText(std::string_view program) {
  return std::string(program) + " " + std::string(suiteVersion()) +
         "\n"
         "Copyright (C) 2026 the vestrope developers\n"
         "License GPL-3.0-or-later: GNU GPL version 3 or later "
         "<https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

namespace {

std::string usageLine(const ProgramHelp& help) {
  return "Usage: " + help.name + " [OPTION]... " + help.operands + "\n";
}

// Starts from a fresh result, so operands gathered before the error are not passed on.
CommonOptions usageError(const ProgramHelp& help, const std::string& reason) {
  CommonOptions read;
  read.action = CommonOptions::Action::usageError;
  read.text = help.name + ": " + reason + "\n" + usageText(help);
  return read;
}

}  // namespace

std::string usageText(const ProgramHelp& help) {
  return usageLine(help) + "Try '" + help.name + " --help' for more information.\n";
}

std::string helpText(const ProgramHelp& help) {
  return usageLine(help) + help.description +
         "\n"
         "  -h, --help     print this help and exit\n"
         "  -V, --version  print the version and exit\n"
         "  --             end of the options\n"
         "\n" +
         help.exitStatus;
}

CommonOptions readCommonOptions(const ProgramHelp& help, int argc, const char* const* argv) {
  CommonOptions read;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // The empty test must come before argument[0] is compared. After "--" even "-h" is an operand,
    // as a lone "-" is anywhere.
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      read.operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      // The first help or version option ends the reading: later arguments are not looked at and
      // the operand count is not checked.
      read.action = CommonOptions::Action::help;
      read.text = helpText(help);
      return read;
    } else if (argument == "-V" || argument == "--version") {
      read.action = CommonOptions::Action::version;
      read.text = versionText(help.name);
      return read;
    } else {
      // Short options are not split, so "-hV" ends here as unknown.
      return usageError(help, "unknown option '" + argument + "'");
    }
  }
  const auto count = static_cast<int>(read.operands.size());
  if (count < help.minOperands) return usageError(help, "missing operand");
  // The message names the first operand too many: with maxOperands 1 and operands "a" "b", index 1
  // gives "b".
  if (count > help.maxOperands)
    return usageError(help, "extra operand '" +
                                read.operands[static_cast<std::size_t>(help.maxOperands)] + "'");
  return read;
}

}  // namespace vestrope::platform
