/*
 * Converts single bytes to Unicode characters and back through two constant tables, one for the
 * bytes below 0x20 and one for those from 0x80 up. The screen mapping and the state-file mapping
 * share the upper table and differ only in the control bytes and 0x7F. Text for display goes
 * through a third table, built from the screen mapping on first use, which holds each glyph
 * already encoded as UTF-8.
 */
#include "platform/machine/cp437.h"

#include <array>
#include <cstddef>

namespace vestrope::platform {

namespace {

// Pictures of the control bytes 0x00-0x1F (0x00 shows as a blank).
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Characters of the bytes 0x80-0xFF.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char32_t kHouse = 0x2302;  // the picture of 0x7F

}  // namespace

char32_t glyphOf(std::uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  // Must come before the ASCII test below, which would let 0x7F through as itself.
  if (byte == 0x7F) return kHouse;
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80];
}

// Leaves control bytes as they are, so that byteOfStateChar can undo it for every byte: 0x01 stays
// U+0001 here, while glyphOf makes it U+263A.
char32_t stateCharOf(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80];
}

// Searches the upper table in order; its entries are all different, so at most one byte matches.
// U+00E9 sits at index 2 and gives 0x82; U+263A, a control picture, gives none.
std::optional<std::uint8_t> highByteOf(char32_t character) {
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == character) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> byteOfStateChar(char32_t character) {
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  return highByteOf(character);
}

std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+2588 becomes E2 96 88.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

namespace {

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};

// The 256 glyphs, made once: a text costs table look-ups only.
const std::array<Utf8Glyph, 256>& shownTable() {
  // A function-local static is built on the first call, once even if threads race to it, and lives
  // until the program ends, so views into it stay valid.
  static const std::array<Utf8Glyph, 256> table = [] {
    std::array<Utf8Glyph, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) {
      const std::string s = utf8Of(glyphOf(static_cast<std::uint8_t>(b)));
      for (std::size_t i = 0; i < s.size() && i < 4; ++i) t[b].bytes[i] = s[i];
      // The bytes have no terminator, so readers need this length. It is at most 3, as every glyph
      // lies below U+10000.
      t[b].length = static_cast<std::uint8_t>(s.size());
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string_view shownUtf8(std::uint8_t byte) {
  const Utf8Glyph& g = shownTable()[byte];
  return {g.bytes.data(), g.length};
}

void appendShown(std::string& out, std::string_view bytes) {
  const auto& table = shownTable();
  for (char ch : bytes) {
    // Where char is signed, 0x82 arrives as -126; the cast turns it back into index 130.
    const Utf8Glyph& g = table[static_cast<std::uint8_t>(ch)];
    out.append(g.bytes.data(), g.length);
  }
}

}  // namespace vestrope::platform
