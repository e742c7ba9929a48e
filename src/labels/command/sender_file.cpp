// The sender's address of --from, read from a file of UTF-8 text.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "labels/command/labels_command.h"

namespace vestrope::labelcommand {

namespace {

bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07u;
    } else {
      return false;
    }
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past the last.
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> readSenderLines(const std::filesystem::path& path,
                                                        std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    reason = path.string() + ": cannot be read";
    return std::nullopt;
  }
  if (!validUtf8(text)) {
    reason = path.string() + ": is not UTF-8 text";
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string l; std::getline(split, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() > 6) {
    reason = path.string() + ": has " + std::to_string(lines.size()) +
             " lines; a sender's address has 6 at most";
    return std::nullopt;
  }
  return lines;
}

}  // namespace vestrope::labelcommand
