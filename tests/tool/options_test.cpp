/*
 * Builds two option descriptions over one word table, passes them to helpText in a single call and
 * searches the returned text for both layouts, the help below the option and the help beside it.
 */
#include "tool/options.h"

#include <gtest/gtest.h>

#include <string>

namespace vestrope {
namespace {

// A help stands at the 29th column beside its option; where the option's
// value would push it past 80 columns, it starts on the line below.
TEST(OptionHelp, ALongValueHasItsHelpOnTheLineBelow) {
  constexpr tool::Word kWords[] = {{"mailmerge", 0}, {"csv", 1},   {"tsv", 2},   {"json", 3},
                                   {"jsonl", 4},     {"vcard", 5}, {"gedcom", 6}};
  const tool::OptionInfo format{.longName = "format",
                                .letter = 'f',
                                .kind = tool::ValueKind::words,
                                .words = kWords,
                                .help = "the output format (default: mailmerge)\nsecond line"};
  // Shows only the first two words, so the option part ends at column 35; two blanks and 11
  // characters of help end at column 48, well within 80.
  const tool::OptionInfo version{.longName = "vcard-version",
                                 .kind = tool::ValueKind::words,
                                 .words = std::span(kWords).first(2),
                                 .help = "the version"};
  const tool::HelpLine lines[] = {{&format, format.help, {}}, {&version, version.help, {}}};
  const std::string help = tool::helpText({"p", "", "", ""}, lines);
  const std::string column(28, ' ');
  // The option part ends at column 56, and 38 more characters of help would pass column 80. Both
  // help lines therefore follow 28 blanks.
  EXPECT_NE(help.find("  -f, --format mailmerge|csv|tsv|json|jsonl|vcard|gedcom\n" + column +
                      "the output format (default: mailmerge)\n" + column + "second line\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("      --vcard-version mailmerge|csv  the version\n"), std::string::npos)
      << help;
}

}  // namespace
}  // namespace vestrope
