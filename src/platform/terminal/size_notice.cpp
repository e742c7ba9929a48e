/*
 * Builds the text that stands in for the screen in a window too small for it. sizeNotice tries
 * three wordings, longest first, and moves to a shorter one only when the wrapped lines outnumber
 * the rows. sizeNoticeWithWayOut starts from that result and spends the rows left over on the key
 * that leaves.
 */
#include "platform/terminal/size_notice.h"

#include <cstddef>
#include <string_view>

#include "platform/machine/screen.h"

namespace vestrope::platform {

namespace {

// Words wrapped to `width`; a size such as "80 x 25" is kept in one
// piece, and only a word longer than a line is broken.
std::vector<std::string> wrap(const std::vector<std::string>& words, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (std::string word : words) {
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // The width must be at least 1: at 0 this loop would take nothing off the word and never end.
    // sizeNotice turns such windows away before it wraps.
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string sizeText(int columns, int rows) {
  return std::to_string(columns) + " x " + std::to_string(rows);
}

}  // namespace

std::vector<std::string> sizeNotice(int columns, int rows) {
  if (columns <= 0 || rows <= 0) return {};
  const auto width = static_cast<std::size_t>(columns);
  const std::string needed = sizeText(Screen::kColumns, Screen::kRows);
  const std::string now = sizeText(columns, rows);
  std::vector<std::string> lines = wrap({"Make", "the", "terminal", "at", "least", needed, "to",
                                         "see", "the", "screen", "(now " + now + ")"},
                                        width);
  if (lines.size() > static_cast<std::size_t>(rows)) {
    lines = wrap({"Need", needed + ",", "now", now}, width);
  }
  if (lines.size() > static_cast<std::size_t>(rows)) lines = wrap({needed, "now " + now}, width);
  // Even the shortest wording can be too tall, so its last lines are dropped. The cap also keeps
  // the subtraction for `room` below from wrapping around.
  if (lines.size() > static_cast<std::size_t>(rows)) lines.resize(static_cast<std::size_t>(rows));
  return lines;
}

std::vector<std::string> sizeNoticeWithWayOut(int columns, int rows) {
  std::vector<std::string> lines = sizeNotice(columns, rows);
  const std::string_view key = "Ctrl-C";
  // The key's name is never broken: a window narrower than it shows no way out.
  if (lines.empty() || static_cast<std::size_t>(columns) < key.size()) return lines;
  const auto width = static_cast<std::size_t>(columns);
  const std::size_t room = static_cast<std::size_t>(rows) - lines.size();
  const std::vector<std::string> wordings[] = {{"or", "press", std::string(key), "to", "leave"},
                                               {std::string(key), "leaves"}};
  for (const std::vector<std::string>& words : wordings) {
    const std::vector<std::string> wayOut = wrap(words, width);
    // With 20 columns and one row left, the long wording takes two lines and is passed over;
    // "Ctrl-C leaves" takes one and goes in without a blank line.
    if (wayOut.size() > room) continue;
    if (wayOut.size() < room) lines.emplace_back();
    lines.insert(lines.end(), wayOut.begin(), wayOut.end());
    return lines;
  }
  return lines;
}

}  // namespace vestrope::platform
