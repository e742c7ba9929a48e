/*
 * Checks how the options common to the programs are read from a command line: what runs, what only
 * prints help or the version, and what is a usage error. Each test gives readArgs a ProgramHelp
 * and some arguments, then compares the action and the text or operands that come back. The
 * expected help and error texts are written out in full, so a change of their wording or spacing
 * must be made here as well.
 */
#include "platform/os/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestrope::platform {
namespace {

using Action = CommonOptions::Action;

ProgramHelp statefileHelp() {
  ProgramHelp help;
  help.name = "prog";
  help.operands = "[STATEFILE]";
  help.description = "What it does.\n";
  help.exitStatus = "Exit status: 0.\n";
  return help;
}

CommonOptions readArgs(const ProgramHelp& help, std::vector<const char*> args) {
  // The reader gets argv as main would, with the program's name first. args is a copy, so the
  // caller's table is left alone. No null pointer ends this array, so the count alone marks its
  // end.
  args.insert(args.begin(), "prog");
  return readCommonOptions(help, static_cast<int>(args.size()), args.data());
}

TEST(CommonOptions, OperandsPassAndTheOptionsEndAtTheDoubleDash) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> operands;
  };
  // The first double dash is dropped and all after it are operands: "--", "--help" runs with the
  // one operand "--help". A single dash is an operand too.
  const Case cases[] = {
      {{}, {}},
      {{"S.STA"}, {"S.STA"}},
      {{"--", "-name"}, {"-name"}},
      {{"--", "--help"}, {"--help"}},
      {{"./-name"}, {"./-name"}},
      {{"-"}, {"-"}},
  };
  for (const Case& c : cases) {
    CommonOptions read = readArgs(statefileHelp(), c.args);
    EXPECT_EQ(read.action, Action::run) << read.text;
    EXPECT_EQ(read.operands, c.operands);
  }
}

TEST(CommonOptions, HelpAndVersionWinWhereverTheyStand) {
  // The operand before the option does not stop the search. A long name may be cut short, and in a
  // cluster the first letter decides: -hx gives help before the x is looked at.
  for (const char* option : {"-h", "--help", "--he", "-hV", "-hx"}) {
    CommonOptions read = readArgs(statefileHelp(), {"S.STA", option});
    EXPECT_EQ(read.action, Action::help);
    EXPECT_EQ(read.text,
              "Usage: prog [OPTION]... [STATEFILE]\nWhat it does.\n\n"
              "  -h, --help     print this help and exit\n"
              "  -V, --version  print the version and exit\n"
              "  --             end of the options\n\nExit status: 0.\n");
  }
  for (const char* option : {"-V", "--version", "--v", "-Vh"}) {
    CommonOptions read = readArgs(statefileHelp(), {option});
    EXPECT_EQ(read.action, Action::version);
    EXPECT_EQ(read.text, versionText("prog"));
  }
  EXPECT_FALSE(suiteVersion().empty());
  // The name and version come first, alone on their line, as scripts read
  // them; the licence follows.
  EXPECT_TRUE(versionText("prog").starts_with("prog " + std::string(suiteVersion()) + "\n"));
  EXPECT_NE(versionText("prog").find("\nLicense GPL-3.0-or-later: GNU GPL version 3 or later"),
            std::string::npos);
}

TEST(CommonOptions, UsageErrorsNameTheFaultAndShowTheUsage) {
  ProgramHelp needsOne = statefileHelp();
  needsOne.operands = "STATEFILE";
  needsOne.minOperands = 1;
  struct Case {
    // A reference, so the ProgramHelp objects must outlive the table.
    const ProgramHelp& help;
    std::vector<const char*> args;
    std::string reason;
  };
  const ProgramHelp optional = statefileHelp();
  // The leftmost fault wins, so -x fails although --help follows. "-old.sta" is read as a cluster
  // of letters and fails at its o.
  const Case cases[] = {
      {optional, {"--bogus"}, "unrecognized option '--bogus'"},
      {optional, {"-x", "--help"}, "invalid option -- 'x'"},
      {optional, {"-xV"}, "invalid option -- 'x'"},
      {optional, {"--help=foo"}, "option '--help' doesn't allow an argument"},
      {optional, {"-old.sta"}, "invalid option -- 'o'"},
      {optional, {"a", "b"}, "extra operand 'b'"},
      {needsOne, {}, "missing operand"},
  };
  for (const Case& c : cases) {
    CommonOptions read = readArgs(c.help, c.args);
    EXPECT_EQ(read.action, Action::usageError);
    EXPECT_EQ(read.text, "prog: " + c.reason + "\nUsage: prog [OPTION]... " + c.help.operands +
                             "\nTry 'prog --help' for more information.\n");
  }
}

}  // namespace
}  // namespace vestrope::platform
