/*
 * Turns a command line into one decision: run with the operands, or show a finished text.
 * readCommonOptions neither prints nor exits; its caller acts on the action and text it returns.
 * Help and usage errors are both built on usageLine, so their usage lines cannot differ.
 */
#include "platform/os/program_options.h"

#include "platform/os/command_line.h"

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
  // No newline is added after exitStatus, so it must bring its own.
  return usageLine(help) + help.description +
         "\n"
         "  -h, --help     print this help and exit\n"
         "  -V, --version  print the version and exit\n"
         "  --             end of the options\n"
         "\n" +
         help.exitStatus;
}

CommonOptions readCommonOptions(const ProgramHelp& help, int argc, const char* const* argv) {
  enum { kHelp, kVersion };
  static constexpr OptionSpec kSpecs[] = {{"help", 'h', false, kHelp},
                                          {"version", 'V', false, kVersion}};
  CommandLine line = readCommandLine(kSpecs, argc, argv);
  CommonOptions read;
  // The first of them wins, before a fault that comes after it.
  if (!line.options.empty() && line.options.front().id == kHelp) {
    read.action = CommonOptions::Action::help;
    read.text = helpText(help);
    return read;
  } else if (!line.options.empty()) {
    // With two options specified, a first one that is not help is the version.
    read.action = CommonOptions::Action::version;
    read.text = versionText(help.name);
    return read;
  }
  // Tested only once no option was found, and before the operands are counted, so a faulty option
  // is reported rather than a wrong count.
  if (!line.fault.empty()) return usageError(help, line.fault);
  read.operands = std::move(line.operands);
  const auto count = static_cast<int>(read.operands.size());
  if (count < help.minOperands) return usageError(help, "missing operand");
  // The index maxOperands is the first operand too many, and count being larger keeps it in range:
  // with a maximum of 1, "a b" gives count 2 and names operands[1], "b".
  if (count > help.maxOperands)
    return usageError(
        help, "extra operand '" + read.operands[static_cast<std::size_t>(help.maxOperands)] + "'");
  return read;
}

}  // namespace vestrope::platform
