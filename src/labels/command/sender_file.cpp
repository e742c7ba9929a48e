// The sender's address of --from, read from a file of UTF-8 text.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>

#include "labels/command/labels_command.h"

namespace vestrope::labelcommand {

namespace {

// Six lines of kMostSenderCharacters, each of up to four bytes, and some
// room for blanks and line ends.
constexpr std::size_t kMostSenderCharacters = 100;
// Six full lines come to 2400 bytes (6 x 100 x 4), so 1696 are left for blank lines and line ends.
constexpr std::size_t kMostSenderBytes = 4096;

// Goes from lead byte to lead byte, checks the bytes that follow and rebuilds the code point to
// judge its range. Empty text is valid.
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
    // C0 and C1 could only begin overlong two-byte forms, so they are refused here and the range
    // check below need not cover that length.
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
    // The last byte of the sequence is at i + more: a two-byte lead at index 4 of a 5-byte text
    // gives 5 >= 5 and is refused before anything past the end is read.
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0u) != 0x80u) return false;
      // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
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

// `reason` must come in empty, since after the read it is what tells a failure from success. An
// empty file gives an empty list, not nullopt.
std::optional<std::vector<std::string>> readSenderLines(const std::filesystem::path& path,
                                                        std::string& reason) {
  const std::string shown = path.string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    reason = shown + ": cannot be read (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  struct stat info {};
  // One byte beyond the limit, so that a file of exactly 4096 bytes can be told from a longer one
  // without reading the rest.
  std::string text(kMostSenderBytes + 1, '\0');
  std::size_t have = 0;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    reason = shown + ": is a directory";
  } else {
    // A device or a FIFO is read as a file is, as far as a sender's
    // address could go.
    while (have < text.size()) {
      const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = shown + ": cannot be read (" + std::strerror(errno) + ")";
        break;
      }
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  // Tested only after the close, so a directory or a failed read gives its descriptor back too.
  if (!reason.empty()) return std::nullopt;
  if (have > kMostSenderBytes) {
    reason = shown + ": is larger than a sender's address (" + std::to_string(kMostSenderBytes) +
             " bytes at most)";
    return std::nullopt;
  }
  text.resize(have);
  if (!validUtf8(text)) {
    reason = shown + ": is not UTF-8 text";
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string l; std::getline(split, l);) {
    // Takes files with CRLF line ends. Blank lines at the end are dropped below, but those before
    // or between text stay and count towards the six.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() > 6) {
    reason = path.string() + ": has " + std::to_string(lines.size()) +
             " lines; a sender's address has 6 at most";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t characters = 0;
    // Counts the bytes that begin a character, so "é" (C3 A9) is one. This relies on the UTF-8
    // check having passed.
    for (char c : lines[i]) characters += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    if (characters > kMostSenderCharacters) {
      reason = path.string() + ": line " + std::to_string(i + 1) + " has " +
               std::to_string(characters) + " characters; a sender's line has " +
               std::to_string(kMostSenderCharacters) + " at most";
      return std::nullopt;
    }
  }
  return lines;
}

}  // namespace vestrope::labelcommand
