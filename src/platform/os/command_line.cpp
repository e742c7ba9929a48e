/*
 * Turns argv into options, operands and at most one fault, in a single pass from argv[1].
 * readCommandLine sorts each argument by its dashes and hands options to readLong or readLetters,
 * which append to the same CommandLine and share the loop index, so a value taken from the next
 * argument is not read again as an operand. The first fault ends the pass and leaves what was read
 * before it in place.
 */
#include "platform/os/command_line.h"

namespace vestrope::platform {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// "--name" or "--name=value" at argv[i]; moves i past a value taken from
// the next argument. False and the fault when it cannot be read.
bool readLong(std::span<const OptionSpec> specs, int argc, const char* const* argv, int& i,
              CommandLine& line) {
  const std::string_view argument = std::string_view(argv[i]).substr(2);
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const OptionSpec* found = nullptr;
  std::vector<const OptionSpec*> candidates;
  for (const OptionSpec& spec : specs) {
    // In "--=x" the name is empty, and every long name starts with the empty string; stopping here
    // makes the option unrecognized instead of ambiguous.
    if (name.empty()) break;
    if (spec.longName.empty() || !spec.longName.starts_with(name)) continue;
    // An exact name wins at once, even when it is also the beginning of longer names already among
    // the candidates.
    if (spec.longName == name) {
      found = &spec;
      break;
    }
    candidates.push_back(&spec);
  }
  if (found == nullptr && candidates.size() == 1) found = candidates.front();
  if (found == nullptr && candidates.size() > 1) {
    line.fault = "option " + quoted("--" + std::string(name)) + " is ambiguous; possibilities:";
    for (const OptionSpec* spec : candidates)
      line.fault += " " + quoted("--" + std::string(spec->longName));
    return false;
  }
  if (found == nullptr) {
    line.fault = "unrecognized option " + quoted(argv[i]);
    return false;
  }
  GivenOption given{found->id, {}, "--" + std::string(found->longName)};
  if (equals != std::string_view::npos) {
    if (!found->takesValue && !found->optionalValue) {
      line.fault = "option " + quoted(given.spelled) + " doesn't allow an argument";
      return false;
    }
    // Only the first '=' splits the argument: "--name=a=b" gives the value "a=b", and "--name=" an
    // empty one.
    given.value = argument.substr(equals + 1);
  } else if (found->takesValue) {
    if (i + 1 >= argc) {
      line.fault = "option " + quoted(given.spelled) + " requires an argument";
      return false;
    }
    given.value = argv[++i];
  }
  line.options.push_back(std::move(given));
  return true;
}

// A group of letters at argv[i], the last of them perhaps with a value.
bool readLetters(std::span<const OptionSpec> specs, int argc, const char* const* argv, int& i,
                 CommandLine& line) {
  const std::string_view group = std::string_view(argv[i]).substr(1);
  for (std::size_t k = 0; k < group.size(); ++k) {
    const char letter = group[k];
    const OptionSpec* found = nullptr;
    for (const OptionSpec& spec : specs)
      if (spec.letter != 0 && spec.letter == letter) found = &spec;
    if (found == nullptr) {
      line.fault = "invalid option -- " + quoted(std::string(1, letter));
      return false;
    }
    GivenOption given{found->id, {}, std::string("-") + letter};
    if (found->takesValue) {
      // A letter that takes a value ends the group. In "-vfcsv", with f taking one, k is 1 at the
      // f and the value is "csv".
      if (k + 1 < group.size()) {
        given.value = group.substr(k + 1);
      } else if (i + 1 < argc) {
        given.value = argv[++i];
      } else {
        line.fault = "option requires an argument -- " + quoted(std::string(1, letter));
        return false;
      }
      line.options.push_back(std::move(given));
      return true;
    }
    line.options.push_back(std::move(given));
  }
  return true;
}

}  // namespace

CommandLine readCommandLine(std::span<const OptionSpec> specs, int argc, const char* const* argv) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The size test makes an empty argument and a lone "-" operands, and keeps argument[1] below
    // within the text.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      line.operands.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-' ? !readLong(specs, argc, argv, i, line)
                                  : !readLetters(specs, argc, argv, i, line)) {
      return line;
    }
  }
  return line;
}

}  // namespace vestrope::platform
