#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vestrope::platform {

// The glyph code page 437 shows for a byte on the screen: the control
// range 0x01-0x1F and 0x7F as their pictures (0x01 is U+263A), 0x00 as a
// blank.
char32_t glyphOf(std::uint8_t byte);
// The byte 0x80-0xFF that code page 437 shows as `character`; none for a
// character outside that half of the table.
std::optional<std::uint8_t> highByteOf(char32_t character);

// The character a byte is held as in the suite-state file: 0x00-0x1F and
// 0x7F as the code point of the same value, 0x20-0x7E as ASCII, 0x80-0xFF
// as code page 437's character.
char32_t stateCharOf(std::uint8_t byte);
// The byte a character of the state file stands for; none for a
// character outside that table.
std::optional<std::uint8_t> byteOfStateChar(char32_t character);

// UTF-8 of one code point.
std::string utf8Of(char32_t character);

// A byte as the screen shows it (glyphOf), in UTF-8: what every text
// meant for a person or a spreadsheet is made of, so that no control
// byte of a stored name reaches a terminal or a file raw.
std::string_view shownUtf8(std::uint8_t byte);
// Appends `bytes` as the screen shows them.
void appendShown(std::string& out, std::string_view bytes);

}  // namespace vestrope::platform
