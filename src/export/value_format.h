#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/records.h"

namespace vestrope::exporting {

// Appends the decimal digits of |value|, without sign or fill (-5 gives "5").
void appendDigits(std::string& out, std::int32_t value);
std::string digitsOf(std::int32_t value);
// The digits of |value| (a 16-bit value) written at `out`, at most five;
// the end of them.
char* putNumberDigits(char* out, std::int16_t value);

// Where the first double blank of `text` starts; npos when it has none.
std::size_t firstDoubleBlank(std::string_view text);

// The characters of `text` before its first double blank; the whole text
// when it holds none.
std::string_view columnText(std::string_view text);

// columnText of the 50-character work text that `value` is copied into
// (cut at 50, padded with blanks), without building that text.
std::string_view workTextColumn(std::string_view value);

// Eight digits: year (4), month (2), day (2); a part that is 0 or negative
// stays zeros.
using DateBuffer = std::array<char, 8>;
DateBuffer formatDate(std::int16_t year, std::int16_t monthDay);
// The same eight digits written at `out`.
void formatDateInto(char* out, std::int16_t year, std::int16_t monthDay);

// The telephone number of an address, 14 characters: the stored text in
// layout 2, "AAA-EEE-LLLL" and two blanks from the three groups in layout 1.
using PhoneBuffer = std::array<char, 14>;
PhoneBuffer formatPhone(const db::AddressView& address, bool layout2);

inline std::string_view viewOf(const DateBuffer& b) { return {b.data(), b.size()}; }
inline std::string_view viewOf(const PhoneBuffer& b) { return {b.data(), b.size()}; }

}  // namespace vestrope::exporting
