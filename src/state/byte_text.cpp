/*
 * Converts between the UTF-8 text of a JSON string and the program's bytes, one character to a
 * byte. Reading decodes a code point at a time and stops at the first that has no byte; writing
 * escapes what JSON or a reader needs escaped and sends the rest through the same character
 * mapping.
 */
#include "state/byte_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/machine/cp437.h"

namespace vestrope::state {

namespace {

// The code point that starts at `utf8[i]`; `i` moves past it.
char32_t nextCodePoint(std::string_view utf8, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(utf8[i++]);
  std::size_t more = 0;
  char32_t c = lead;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    c = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    c = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    c = lead & 0x07u;
  }
  // Each following byte adds six bits: C3 A9 starts as 3 and becomes 0xE9. The size test keeps a
  // sequence cut short from reading past the end.
  for (; more > 0 && i < utf8.size(); --more) {
    c = (c << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3Fu);
  }
  return c;
}

}  // namespace

std::optional<std::string> bytesOfText(std::string_view utf8, char32_t& unmapped) {
  std::string bytes;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = nextCodePoint(utf8, i);
    const std::optional<std::uint8_t> byte = platform::byteOfStateChar(c);
    if (!byte) {
      // `unmapped` is set only on this path, and the bytes gathered so far are discarded.
      unmapped = c;
      return std::nullopt;
    }
    bytes.push_back(static_cast<char>(*byte));
  }
  return bytes;
}

void appendByteText(std::string& out, std::string_view bytes) {
  out.push_back('"');
  for (char c : bytes) {
    // Unsigned, since a plain char of 0x80 or more may be negative.
    const auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
          out += escape;
        } else {
          out += platform::utf8Of(platform::stateCharOf(byte));
        }
    }
  }
  out.push_back('"');
}

}  // namespace vestrope::state
