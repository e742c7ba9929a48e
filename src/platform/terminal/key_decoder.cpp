#include "platform/terminal/key_decoder.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/machine/cp437.h"

namespace vestrope::platform {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"KEY_F(1)", Key::scan(scan::kF1)},
    NamedKey{"KEY_F(2)", Key::scan(scan::kF2)},
    NamedKey{"KEY_F(3)", Key::scan(scan::kF3)},
    NamedKey{"KEY_F(4)", Key::scan(scan::kF4)},
    NamedKey{"KEY_F(5)", Key::scan(scan::kF5)},
    NamedKey{"KEY_F(6)", Key::scan(scan::kF6)},
    NamedKey{"KEY_F(7)", Key::scan(scan::kF7)},
    NamedKey{"KEY_F(8)", Key::scan(scan::kF8)},
    NamedKey{"KEY_F(9)", Key::scan(scan::kF9)},
    NamedKey{"KEY_F(10)", Key::scan(scan::kF10)},
    NamedKey{"KEY_HOME", Key::scan(scan::kHome)},
    NamedKey{"KEY_UP", Key::scan(scan::kUp)},
    NamedKey{"KEY_PPAGE", Key::scan(scan::kPageUp)},
    NamedKey{"KEY_LEFT", Key::scan(scan::kLeft)},
    NamedKey{"KEY_RIGHT", Key::scan(scan::kRight)},
    NamedKey{"KEY_END", Key::scan(scan::kEnd)},
    NamedKey{"KEY_DOWN", Key::scan(scan::kDown)},
    NamedKey{"KEY_NPAGE", Key::scan(scan::kPageDown)},
    NamedKey{"KEY_IC", Key::scan(scan::kInsert)},
    NamedKey{"KEY_DC", Key::scan(scan::kDelete)},
    NamedKey{"KEY_BTAB", Key::scan(scan::kShiftTab)},
    // The keypad's corners with Num Lock off.
    NamedKey{"KEY_A1", Key::scan(scan::kHome)},
    NamedKey{"KEY_A3", Key::scan(scan::kPageUp)},
    NamedKey{"KEY_C1", Key::scan(scan::kEnd)},
    NamedKey{"KEY_C3", Key::scan(scan::kPageDown)},
    // Terminals in the VT220 manner send Find and Select for Home and End.
    NamedKey{"KEY_FIND", Key::scan(scan::kHome)},
    NamedKey{"KEY_SELECT", Key::scan(scan::kEnd)},
    NamedKey{"kEND5", Key::scan(scan::kCtrlEnd)},
    NamedKey{"KEY_BACKSPACE", Key::character(keys::kBackspace)},
    NamedKey{"KEY_ENTER", Key::character(keys::kEnter)},
};

// The old keyboard's rows as its scan codes run: Alt with a letter gives
// the letter key's scan code, Alt with a digit 120 onwards from 1 to 0.
constexpr std::string_view kAltRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr std::uint8_t kAltRowStarts[] = {16, 30, 44};
constexpr std::string_view kAltDigits = "1234567890";
constexpr std::uint8_t kAltDigitStart = 120;

constexpr FunctionKeySequence kFallbackFunctionKeys[] = {
    // xterm, the VT100's PF1-PF4 and VT220-style F5 onwards.
    {"\033OP", 1},
    {"\033OQ", 2},
    {"\033OR", 3},
    {"\033OS", 4},
    {"\033[15~", 5},
    {"\033[17~", 6},
    {"\033[18~", 7},
    {"\033[19~", 8},
    {"\033[20~", 9},
    {"\033[21~", 10},
    // rxvt, PuTTY and older xterms number F1-F4 too.
    {"\033[11~", 1},
    {"\033[12~", 2},
    {"\033[13~", 3},
    {"\033[14~", 4},
    // The Linux console's F1-F5.
    {"\033[[A", 1},
    {"\033[[B", 2},
    {"\033[[C", 3},
    {"\033[[D", 4},
    {"\033[[E", 5},
};

}  // namespace

Key keyOfName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  return Key::scan(kUnknownScan);
}

Key keyOfCharacter(char32_t character) {
  // The Backspace key of most terminals sends DEL.
  if (character == 0x7F) return Key::character(keys::kBackspace);
  // A zero character would read as the first half of an extended key.
  if (character == 0) return Key::scan(kUnknownScan);
  if (character < 0x80) return Key::character(static_cast<std::uint8_t>(character));
  if (std::optional<std::uint8_t> byte = highByteOf(character)) return Key::character(*byte);
  return Key::scan(kUnknownScan);
}

Key keyOfAlt(char32_t character) {
  if (character >= U'a' && character <= U'z') character -= U'a' - U'A';
  for (std::size_t row = 0; row < std::size(kAltRows); ++row) {
    const std::size_t at = kAltRows[row].find(static_cast<char>(character));
    if (character < 0x80 && at != std::string_view::npos) {
      return Key::scan(static_cast<std::uint8_t>(kAltRowStarts[row] + at));
    }
  }
  const std::size_t digit = kAltDigits.find(static_cast<char>(character));
  if (character < 0x80 && digit != std::string_view::npos) {
    return Key::scan(static_cast<std::uint8_t>(kAltDigitStart + digit));
  }
  return Key::scan(kUnknownScan);
}

std::span<const FunctionKeySequence> fallbackFunctionKeys() { return kFallbackFunctionKeys; }

}  // namespace vestrope::platform
