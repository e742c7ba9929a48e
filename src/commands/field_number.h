#pragma once

#include <cstdint>
#include <string_view>

namespace vestrope::commands {

// The numbers typed into F2's fields, as the old program read them.

// A number field's text read as a decimal number: blanks are skipped, a
// sign, digits and one decimal point are taken, and reading stops at the
// first other character. A text without digits gives 0.
double fieldNumber(std::string_view text);

// To the nearest whole number, an exact half away from zero (2.5 gives 3,
// -2.5 gives -3), held within the 16-bit range.
std::int16_t roundedNumber(double value);

}  // namespace vestrope::commands
