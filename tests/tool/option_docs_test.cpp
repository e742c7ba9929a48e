/*
 * Tests the checker of option documentation against a small option table with a man page and a
 * completion script that agree with it. One test expects no faults from the three as they stand.
 * The other alters one document at a time and expects exactly one fault, so the fixtures must stay
 * in step: a disagreement among them would add a fault to the altered cases too.
 */
#include "tool/option_docs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vestrope {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "bleu" is a hidden word: neither document shows it, and the checker must not ask for it.
constexpr tool::Word kColours[] = {{"red", 0}, {"blue", 1}, {"bleu", 1, true}};
const tool::OptionInfo kColour{.longName = "colour",
                               .letter = 'c',
                               .kind = tool::ValueKind::words,
                               .words = kColours,
                               .help = "the colour"};
// The bounds give the range "1 to 9" that the man page text must hold.
const tool::OptionInfo kCount{.longName = "count",
                              .kind = tool::ValueKind::number,
                              .valueName = "N",
                              .takes = "a number",
                              .min = 1,
                              .max = 9,
                              .help = "how many"};
// Has no letter and takes no value, so the checker wants neither a short form nor a case arm for
// it.
const tool::OptionInfo kQuiet{.longName = "quiet", .help = "say nothing"};
const tool::OptionInfo* const kOptions[] = {&kColour, &kCount, &kQuiet};

// The range of --count is split over two lines and marked with asterisks on purpose: the checker
// joins indented lines with a blank and drops the marks, which leaves "1 to 9". The heading for
// --loud would be a fault if it were read, but the next "# " line ends the OPTIONS section.
constexpr const char* kManPage =
    "# OPTIONS\n"
    "\n"
    "*-c*, *--colour* *red*|*blue*\n"
    "\tThe colour.\n"
    "\n"
    "*--count* _N_\n"
    "\tHow many, *1* to\n"
    "\t*9*.\n"
    "\n"
    "*--quiet*\n"
    "\tNothing said.\n"
    "\n"
    "# EXIT STATUS\n"
    "\n"
    "*--loud*\n"
    "\tNot an option: outside OPTIONS.\n";

// The last word list is what offers the options; "red" and "blue" have no dash and so do not count
// as options. The --count arm offers no words, and for a number its presence is enough.
constexpr const char* kCompletion =
    "  case $prev in\n"
    "    -c | --colour)\n"
    "      mapfile -t COMPREPLY < <(compgen -W \"red blue\" -- \"$cur\")\n"
    "      return ;;\n"
    "    --count)\n"
    "      return ;;\n"
    "  esac\n"
    "  mapfile -t COMPREPLY < <(compgen -W \"-c --colour --count --quiet\" -- \"$cur\")\n";

std::string without(std::string text, const std::string& part) {
  const std::size_t at = text.find(part);
  // A part that is no longer in the fixture fails the test here, instead of leaving a case to run
  // on unaltered text. Only the first occurrence is removed.
  EXPECT_NE(at, std::string::npos) << part;
  return at == std::string::npos ? text : text.erase(at, part.size());
}

std::string replaced(std::string text, const std::string& part, const std::string& by) {
  const std::size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part;
  return at == std::string::npos ? text : text.replace(at, part.size(), by);
}

TEST(OptionDocs, ATableItsManPageAndItsCompletionAgree) {
  EXPECT_THAT(testing::optionDocFaults(kOptions, kManPage, kCompletion), IsEmpty());
}

// Each way the documents drift from the table is caught, one line each.
TEST(OptionDocs, AnOptionLeftOutOrToldOtherwiseIsAFault) {
  struct Case {
    std::string manPage;
    std::string completion;
    std::string fault;
  };
  // Each change breaks one rule and leaves the others whole. Without its arm, --count is still in
  // the last word list, so only the missing case is reported. "1 to 99" must not pass for "1 to
  // 9", as a digit follows the match.
  const Case cases[] = {
      {without(kManPage, "*--quiet*\n\tNothing said.\n"), kCompletion,
       "the man page does not show --quiet"},
      {replaced(kManPage, "*-c*, *--colour*", "*--colour*"), kCompletion,
       "the man page shows --colour without -c"},
      {replaced(kManPage, "*red*|*blue*", "*red*"), kCompletion,
       "the man page shows --colour without blue"},
      {replaced(kManPage, "*1* to\n\t*9*", "*1* to *99*"), kCompletion,
       "the man page does not give --count the range 1 to 9"},
      {replaced(kManPage, "*--quiet*", "*--quiet*, *--silent*"), kCompletion,
       "the man page shows --silent, which the program does not take"},
      {kManPage, replaced(kCompletion, " --quiet\"", "\""),
       "the completion does not offer --quiet"},
      {kManPage, replaced(kCompletion, "\"-c --colour", "\"--colour"),
       "the completion does not offer -c"},
      {kManPage, without(kCompletion, "    --count)\n      return ;;\n"),
       "the completion has no case for the value of --count"},
      {kManPage, replaced(kCompletion, "\"red blue\"", "\"red green\""),
       "the completion offers other words for --colour"},
  };
  // ElementsAre with one element also fails on an extra fault, not just on a missing or different
  // one.
  for (const Case& c : cases)
    EXPECT_THAT(testing::optionDocFaults(kOptions, c.manPage, c.completion), ElementsAre(c.fault));
}

}  // namespace
}  // namespace vestrope
