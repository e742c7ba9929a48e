#pragma once

// A program's option table held against its man page (scdoc) and its
// bash completion: what either leaves out, or tells otherwise, in one
// line each.

#include <algorithm>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_files.h"
#include "tool/options.h"

namespace vestrope::testing {

namespace option_docs {

inline std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The words of a text split at blanks, '|', ')', '(' and quotes.
inline std::set<std::string> tokens(std::string_view text) {
  std::set<std::string> out;
  std::string word;
  for (char c : std::string(text) + " ") {
    if (std::string_view(" \t\n|()[],\"'=").find(c) != std::string_view::npos) {
      if (!word.empty()) out.insert(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  return out;
}

// The options the completion offers: the words of its compgen -W lists
// that start with a dash.
inline std::set<std::string> offered(std::string_view script) {
  std::set<std::string> out;
  for (std::size_t at = 0; (at = script.find("compgen -W \"", at)) != std::string_view::npos;) {
    at += 12;
    const std::size_t end = script.find('"', at);
    for (const std::string& word : tokens(script.substr(at, end - at)))
      if (word.starts_with("-")) out.insert(word);
    at = end;
  }
  return out;
}

// Whether `text` holds `range` as a whole ("1 to 9" is not in "1 to 99").
inline bool holdsRange(std::string_view text, std::string_view range) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = 0; (at = text.find(range, at)) != std::string_view::npos; ++at) {
    const std::size_t after = at + range.size();
    if ((at == 0 || !digit(text[at - 1])) && (after == text.size() || !digit(text[after])))
      return true;
  }
  return false;
}

// The man page's options: each heading line of the OPTIONS section
// ("*-d*, *--database* _DIR_") with the indented lines under it.
struct ManOption {
  std::string heading;
  std::string text;
};

inline std::vector<ManOption> manOptions(std::string_view page) {
  std::vector<ManOption> out;
  bool inOptions = false;
  for (const std::string& line : lines(page)) {
    if (line.starts_with("# ")) inOptions = line == "# OPTIONS";
    if (!inOptions) continue;
    if (line.starts_with("*-")) {
      out.push_back({line, line});
    } else if (line.starts_with("\t") && !out.empty()) {
      out.back().text += " " + line.substr(1);
    } else if (!line.starts_with("\t")) {
      // The paragraph ends at the first line that is not indented.
      out.push_back({});
    }
  }
  std::erase_if(out, [](const ManOption& o) { return o.heading.empty(); });
  // What a man page writes as *0* to *999* reads as 0 to 999.
  for (ManOption& o : out) std::erase_if(o.text, [](char c) { return c == '*' || c == '_'; });
  return out;
}

// The completion's case arms: the options of each pattern, and the words
// its compgen -W offers (none when it offers no words).
struct Arm {
  std::set<std::string> options;
  std::set<std::string> words;
};

inline std::vector<Arm> completionArms(std::string_view script) {
  std::vector<Arm> out;
  bool inArm = false;
  for (const std::string& line : lines(script)) {
    const std::string_view trimmed = std::string_view(line).substr(
        line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                         : line.find_first_not_of(' '));
    if (trimmed.starts_with("-") && trimmed.ends_with(")")) {
      out.push_back({tokens(trimmed), {}});
      inArm = true;
    } else if (inArm) {
      if (const std::size_t w = trimmed.find("compgen -W \""); w != std::string_view::npos) {
        const std::string_view rest = trimmed.substr(w + 12);
        out.back().words = tokens(rest.substr(0, rest.find('"')));
      }
      if (trimmed.find(";;") != std::string_view::npos) inArm = false;
    }
  }
  return out;
}

}  // namespace option_docs

// The faults of the documentation of `options`: one line for an option
// the man page or the completion leaves out, or shows with another
// letter, range or words, and one for an option the man page tells of
// that the program does not take.
inline std::vector<std::string> optionDocFaults(std::span<const tool::OptionInfo* const> options,
                                                std::string_view manPage,
                                                std::string_view completion) {
  using namespace option_docs;
  std::vector<std::string> faults;
  const std::vector<ManOption> documented = manOptions(manPage);
  const std::set<std::string> completed = offered(completion);
  const std::vector<Arm> arms = completionArms(completion);
  std::set<std::string> known;
  for (const tool::OptionInfo* info : options) {
    const std::string name = "--" + std::string(info->longName);
    known.insert(name);
    const auto man = std::ranges::find_if(documented, [&](const ManOption& o) {
      return tokens(o.heading).contains("*" + name + "*");
    });
    if (man == documented.end()) {
      faults.push_back("the man page does not show " + name);
    } else {
      if (info->letter != 0 &&
          !tokens(man->heading).contains(std::string("*-") + info->letter + "*"))
        faults.push_back("the man page shows " + name + " without -" + info->letter);
      for (const tool::Word& w : info->words)
        if (!w.hidden && !tokens(man->heading).contains("*" + std::string(w.word) + "*"))
          faults.push_back("the man page shows " + name + " without " + std::string(w.word));
      if (info->max >= info->min && !info->range().empty() && !holdsRange(man->text, info->range()))
        faults.push_back("the man page does not give " + name + " the range " + info->range());
    }
    if (!completed.contains(name)) faults.push_back("the completion does not offer " + name);
    if (info->letter != 0 && !completed.contains(std::string("-") + info->letter))
      faults.push_back("the completion does not offer -" + std::string(1, info->letter));
    const auto arm =
        std::ranges::find_if(arms, [&](const Arm& a) { return a.options.contains(name); });
    if (info->takesValue() && arm == arms.end())
      faults.push_back("the completion has no case for the value of " + name);
    if (info->kind == tool::ValueKind::words && arm != arms.end()) {
      std::set<std::string> words;
      for (const tool::Word& w : info->words)
        if (!w.hidden) words.insert(std::string(w.word));
      if (arm->words != words) faults.push_back("the completion offers other words for " + name);
    }
  }
  for (const ManOption& o : documented)
    for (const std::string& t : tokens(o.heading))
      if (t.starts_with("*--") && t.ends_with("*") && t.size() > 4 &&
          !known.contains(t.substr(1, t.size() - 2)))
        faults.push_back("the man page shows " + t.substr(1, t.size() - 2) +
                         ", which the program does not take");
  return faults;
}

// The same for a program's own files: docs/man/PROGRAM.1.scd and
// completion/PROGRAM in the sources.
inline std::vector<std::string> programDocFaults(std::string_view program,
                                                 std::span<const tool::OptionInfo* const> options) {
  const std::string root = VESTROPE_SOURCE_DIR;
  return optionDocFaults(options,
                         support::readFile(root + "/docs/man/" + std::string(program) + ".1.scd"),
                         support::readFile(root + "/completion/" + std::string(program)));
}

}  // namespace vestrope::testing
