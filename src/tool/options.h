#pragma once

// A program's options as one table: each option's name, letter, value,
// range or words and help stand together in one line, and the table
// parses the command line (as GNU getopt_long reads it), writes --help
// and is what the documentation check holds the man page and the bash
// completion against. -h/--help and -V/--version are every program's
// and come last.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/fault.h"
#include "platform/os/command_line.h"

namespace vestrope::tool {

// A word an option takes and the value it stands for; a hidden word is
// taken but not offered (a second spelling).
struct Word {
  std::string_view word;
  int value = 0;
  bool hidden = false;
};

// "all or saved", "mailmerge, csv, tsv, json or jsonl": the words offered.
std::string wordList(std::span<const Word> words, std::string_view last);

// What an option's value is.
enum class ValueKind {
  none,      // a flag
  text,      // any text, or what the option's take accepts
  optional,  // a long option's text after '=', or none ("--print[=QUEUE]")
  words,     // one of `words`
  number,    // a whole number from `min` (to `max` when max >= min)
};

struct OptionInfo {
  std::string_view longName = {};
  char letter = 0;
  ValueKind kind = ValueKind::none;
  // The value as the help and the man page name it: "DIR", "N"; words
  // are named by themselves ("all|saved").
  std::string_view valueName = {};
  // What a refused value should have been, after "--name takes ":
  // "a number of years", "a percentage".
  std::string_view takes = {};
  std::span<const Word> words = {};
  int min = 0;
  int max = -1;
  // The help's text; a '\n' starts a line of its own under the first.
  std::string_view help = {};
  // A text that may not be empty: refused as "--name takes `takes`, not ''".
  bool nonEmpty = false;

  bool takesValue() const { return kind != ValueKind::none && kind != ValueKind::optional; }
  // "0 to 999", "1 or more"; empty for an option that is no number.
  std::string range() const;
  // "--name VALUE", "--print[=QUEUE]", "--selection all|saved".
  std::string spelledWithValue() const;
};

// The options shared by the programs: one meaning, one range, one help.
namespace shared {
extern const OptionInfo database;
extern const OptionInfo selection;
extern const OptionInfo order;
extern const OptionInfo includeDeceased;
extern const OptionInfo maxAge;
extern const OptionInfo output;
extern const OptionInfo verbose;
extern const OptionInfo help;
extern const OptionInfo version;
inline constexpr int kDefaultMaxAge = 110;
}  // namespace shared

// The value as an option's take gets it: the text, the number of a
// word or number option; a take that refuses a text may say why in
// `reason`, in place of "--name takes ..., not '...'".
struct Value {
  std::string_view text;
  int number = 0;
  std::string reason;
};

// One line of a program's table: the option, what it sets in the
// program's request (false: the value is refused), and where the help
// puts it.
template <class Request>
struct Option {
  OptionInfo info;
  bool (*take)(Request&, Value&) = nullptr;
  // A heading the help writes before the option ("Who gets a label:").
  std::string_view heading = {};
  // The program's own help for a shared option, in place of its own.
  std::string_view help = {};
};

// What a program says of itself around its options.
struct ProgramText {
  std::string_view name;         // "vestrope-export"
  std::string_view operands;     // "[STATEFILE]"
  std::string_view description;  // between the usage line and the options
  std::string_view closing;      // after them: the exit status
};

// The options given, for the checks of a program across its options,
// and the operands in their order.
class Given {
 public:
  bool has(std::string_view longName) const;
  // How often it was given.
  int count(std::string_view longName) const;
  const std::vector<std::string>& operands() const { return operands_; }

  std::vector<std::string_view> names_;
  std::vector<std::string> operands_;
};

// What the command line asks for: a request, the help or the version,
// or a usage error with its reason.
template <class Request>
struct Parsed {
  std::optional<Request> request;
  bool help = false;
  bool version = false;
  std::string usageError;
};

// The one line each option gives in --help (its value, its help at the
// 29th column), in table order, with the headings before their options.
struct HelpLine {
  const OptionInfo* info;
  std::string_view help;
  std::string_view heading;
};
std::string helpText(const ProgramText& program, std::span<const HelpLine> lines);
std::string usageText(const ProgramText& program);

// The table's options as the command line reader takes them (id: the
// table's index), -h and -V after them.
std::vector<platform::OptionSpec> specsOf(std::span<const OptionInfo* const> infos);
// The given value checked as its option takes it, or the fault's words
// when it is not.
platform::Result<Value> readValue(const OptionInfo& info, std::string_view text);
// "--name takes WHAT, not 'text'".
std::string refusal(const OptionInfo& info, std::string_view text);

// The state file operand, or --database: one STATEFILE at most, and not
// both; the fault's words, or empty.
std::string stateFileOperand(const Given& given, std::optional<std::filesystem::path>& statePath);

// A program's table, its texts and its checks across options (empty:
// none failed).
template <class Request>
struct OptionTable {
  ProgramText text;
  std::vector<Option<Request>> options;
  std::string (*check)(Request&, const Given&) = nullptr;

  // The table's options and then -h and -V, as the documentation shows them.
  std::vector<const OptionInfo*> infos() const {
    std::vector<const OptionInfo*> all;
    for (const Option<Request>& option : options) all.push_back(&option.info);
    all.push_back(&shared::help);
    all.push_back(&shared::version);
    return all;
  }

  std::string helpText() const {
    std::vector<HelpLine> lines;
    for (const Option<Request>& option : options)
      lines.push_back(
          {&option.info, option.help.empty() ? option.info.help : option.help, option.heading});
    lines.push_back({&shared::help, shared::help.help, {}});
    lines.push_back({&shared::version, shared::version.help, {}});
    return tool::helpText(text, lines);
  }

  Parsed<Request> parse(int argc, const char* const* argv) const {
    Parsed<Request> parsed;
    Request request;
    const std::vector<const OptionInfo*> all = infos();
    const std::vector<platform::OptionSpec> specs = specsOf(all);
    const platform::CommandLine line = platform::readCommandLine(specs, argc, argv);
    Given given;
    // The first of the options that stops the reading wins: the help,
    // the version or a value refused, before a fault after it.
    for (const platform::GivenOption& option : line.options) {
      const auto index = static_cast<std::size_t>(option.id);
      if (index == options.size()) {
        parsed.help = true;
        return parsed;
      }
      if (index == options.size() + 1) {
        parsed.version = true;
        return parsed;
      }
      const Option<Request>& entry = options[index];
      platform::Result<Value> read = readValue(entry.info, option.value);
      if (!read) {
        parsed.usageError = read.fault().reason;
        return parsed;
      }
      Value& value = *read;
      if (!entry.take(request, value)) {
        parsed.usageError = value.reason.empty() ? refusal(entry.info, option.value) : value.reason;
        return parsed;
      }
      given.names_.push_back(entry.info.longName);
    }
    if (!line.fault.empty()) {
      parsed.usageError = line.fault;
      return parsed;
    }
    given.operands_ = line.operands;
    if (check != nullptr) parsed.usageError = check(request, given);
    if (parsed.usageError.empty()) parsed.request = std::move(request);
    return parsed;
  }
};

}  // namespace vestrope::tool
