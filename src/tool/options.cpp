/*
 * Holds the options the programs share and the parts of option handling that do not depend on a
 * program's request type. OptionTable::parse turns its table into specs with specsOf, has the
 * command line read against them, and passes each value through readValue before the option's own
 * take sees it. The help, the ranges and the refusals are all built from the same OptionInfo, so a
 * changed limit or word shows up in each of them. Errors are returned as text and nothing is
 * printed here.
 */
#include "tool/options.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vestrope::tool {

namespace {

// The number beside a word is what an option's take receives in Value::number; the text is matched
// exactly, case included.
constexpr Word kSelectionWords[] = {{"all", 0}, {"saved", 1}};
constexpr Word kOrderWords[] = {{"id", 0}, {"index", 1}};

// The column of the help's texts, and the width of its lines.
constexpr std::size_t kHelpColumn = 28;
// Decides whether a help text fits beside a long option. Nothing is wrapped to this width, so
// longer texts need their own '\n'.
constexpr std::size_t kHelpWidth = 80;

}  // namespace

namespace shared {
// An empty DIR passes readValue, as nonEmpty is not set here.
const OptionInfo database{.longName = "database",
                          .letter = 'd',
                          .kind = ValueKind::text,
                          .valueName = "DIR",
                          .help = "the database in DIR (default: .)"};
const OptionInfo selection{.longName = "selection",
                           .letter = 's',
                           .kind = ValueKind::words,
                           .words = kSelectionWords,
                           .help = "all persons (default), or the saved selection"};
const OptionInfo order{.longName = "order",
                       .letter = 'r',
                       .kind = ValueKind::words,
                       .words = kOrderWords,
                       .help = "person ID order (default), or the INDEX file's"};
const OptionInfo includeDeceased{.longName = "include-deceased", .help = "the deceased too"};
// A person born more than N years ago with no death date counts as
// deceased; three digits are more than any life.
const OptionInfo maxAge{.longName = "max-age",
                        .kind = ValueKind::number,
                        .valueName = "N",
                        .takes = "a number of years",
                        .min = 0,
                        .max = 999,
                        .help =
                            "born more than N years ago with no death\n"
                            "date counts as deceased (0 to 999; default:\n"
                            "110, 0: never)"};
// An empty name is no file; standard output is named -.
const OptionInfo output{.longName = "output",
                        .letter = 'o',
                        .kind = ValueKind::text,
                        .valueName = "FILE",
                        .takes = "a file name, or - for standard output",
                        .help = "write FILE (-: standard output)",
                        .nonEmpty = true};
const OptionInfo verbose{
    .longName = "verbose", .letter = 'v', .help = "the counts on standard error"};
// This and version are added by OptionTable after a program's own options, and parse knows them by
// those two last positions.
const OptionInfo help{.longName = "help", .letter = 'h', .help = "this help"};
const OptionInfo version{.longName = "version", .letter = 'V', .help = "the version"};
}  // namespace shared

std::string wordList(std::span<const Word> words, std::string_view last) {
  std::vector<std::string_view> shown;
  // Hidden words are dropped first, so that the joining word lands before the last word shown.
  // With "or", two words give "all or saved", three give "a, b or c", and a single word stands
  // alone.
  for (const Word& w : words)
    if (!w.hidden) shown.push_back(w.word);
  std::string out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) out += i + 1 == shown.size() ? " " + std::string(last) + " " : ", ";
    out += shown[i];
  }
  return out;
}

std::string OptionInfo::range() const {
  if (kind != ValueKind::number) return {};
  // A max below min means no upper limit. The defaults, 0 and -1, therefore read "0 or more".
  if (max < min) return std::to_string(min) + " or more";
  return std::to_string(min) + " to " + std::to_string(max);
}

std::string OptionInfo::spelledWithValue() const {
  std::string out = "--" + std::string(longName);
  switch (kind) {
    case ValueKind::optional:
      // The brackets and '=' show that the value may be left out and has to be joined to the
      // option when given.
      return out + "[=" + std::string(valueName) + "]";
    case ValueKind::words: {
      std::string names;
      for (const Word& w : words)
        if (!w.hidden) names += (names.empty() ? "" : "|") + std::string(w.word);
      return out + " " + names;
    }
    default:
      return valueName.empty() ? out : out + " " + std::string(valueName);
  }
}

bool Given::has(std::string_view longName) const {
  // parse records the long name even when the letter was typed, so asking for "database" also
  // finds -d.
  return std::ranges::find(names_, longName) != names_.end();
}

int Given::count(std::string_view longName) const {
  return static_cast<int>(std::ranges::count(names_, longName));
}

std::string usageText(const ProgramText& program) {
  return "Usage: " + std::string(program.name) + " [OPTION]... " + std::string(program.operands) +
         "\nTry '" + std::string(program.name) + " --help' for more information.\n";
}

std::string helpText(const ProgramText& program, std::span<const HelpLine> lines) {
  std::string out = "Usage: " + std::string(program.name) + " [OPTION]... " +
                    std::string(program.operands) + "\n" + std::string(program.description) + "\n";
  for (const HelpLine& line : lines) {
    if (!line.heading.empty()) out += "\n" + std::string(line.heading) + "\n";
    // Options without a letter get six blanks, the width of "  -d, ", so that the long names line
    // up.
    std::string left = line.info->letter != 0 ? std::string("  -") + line.info->letter + ", "
                                              : std::string(6, ' ');
    left += line.info->spelledWithValue();
    std::string_view help = line.help;
    // "  -d, --database DIR" is 20 characters and gets 8 blanks, which starts its help in the 29th
    // column. A left part of 28 or more is followed by two blanks if the first help line still
    // ends within 80, as with 40 + 2 + 38; with 39 the help moves to the line below.
    if (left.size() < kHelpColumn)
      left.append(kHelpColumn - left.size(), ' ');
    else if (left.size() + 2 + help.substr(0, help.find('\n')).size() <= kHelpWidth)
      left += "  ";
    else  // a value too long to have its help beside it in 80 columns
      left.append("\n").append(kHelpColumn, ' ');
    // Breaks the help at each '\n' and indents what follows to the help column. The last piece has
    // no '\n' and is added after the loop.
    for (std::size_t at = 0; (at = help.find('\n')) != std::string_view::npos;) {
      left.append(help.substr(0, at)).append("\n").append(kHelpColumn, ' ');
      help.remove_prefix(at + 1);
    }
    out += left + std::string(help) + "\n";
  }
  return out + "\n" + std::string(program.closing);
}

std::vector<platform::OptionSpec> specsOf(std::span<const OptionInfo* const> infos) {
  std::vector<platform::OptionSpec> specs;
  // The id is the position in infos, and parse uses it as an index into the table, so the specs
  // must keep the order of infos().
  for (std::size_t i = 0; i < infos.size(); ++i)
    specs.push_back({infos[i]->longName, infos[i]->letter, infos[i]->takesValue(),
                     static_cast<int>(i), infos[i]->kind == ValueKind::optional});
  return specs;
}

std::string refusal(const OptionInfo& info, std::string_view text) {
  std::string what;
  switch (info.kind) {
    case ValueKind::words:
      what = wordList(info.words, "or");
      break;
    case ValueKind::number:
      // Reads "--max-age takes a number of years from 0 to 999, not '1000'"; without an upper
      // limit the range follows a comma instead, as in ", 1 or more".
      what = std::string(info.takes) + (info.max < info.min ? ", " : " from ") + info.range();
      break;
    default:
      what = info.takes;
  }
  return "--" + std::string(info.longName) + " takes " + what + ", not '" + std::string(text) + "'";
}

platform::Result<Value> readValue(const OptionInfo& info, std::string_view text) {
  Value value;
  // A view of the caller's text, not a copy, so the value must not outlive it.
  value.text = text;
  if (info.kind == ValueKind::words) {
    // Hidden words are accepted here too; they are left out of the help and of the refusal.
    const auto w = std::ranges::find(info.words, text, &Word::word);
    if (w == info.words.end())
      return platform::worded(platform::FaultKind::badContent, refusal(info, text));
    value.number = w->value;
  } else if (info.kind == ValueKind::number) {
    int number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text has to be one number in range. "12x" stops before the end, a leading '+' or
    // blank does not parse, and a number too big for int sets ec. For --max-age, "999" passes
    // while "1000" and "-1" are refused.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
        number < info.min || (info.max >= info.min && number > info.max))
      return platform::worded(platform::FaultKind::badContent, refusal(info, text));
    value.number = number;
  } else if (info.nonEmpty && text.empty()) {
    return platform::worded(platform::FaultKind::badContent, refusal(info, text));
  }
  return value;
}

std::string stateFileOperand(const Given& given, std::optional<std::filesystem::path>& statePath) {
  // An error leaves statePath as it was. So does having no operand, and a caller that passes it to
  // openSource then gets the directory.
  if (given.operands().size() > 1) return "only one STATEFILE may be given";
  if (given.operands().size() == 1) {
    if (given.has(shared::database.longName))
      return "give either --database or a STATEFILE, not both";
    statePath = std::filesystem::path(given.operands().front());
  }
  return {};
}

}  // namespace vestrope::tool
