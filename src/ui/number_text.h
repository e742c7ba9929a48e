#pragma once

#include <cstdint>
#include <string>

namespace vestrope::ui {

// The decimal digits of n, without sign, blank or fill (-5 gives "5").
std::string numberText(std::int16_t n);

// A number as messages print it: a blank (a minus sign when negative),
// the digits, and one blank (" 3 ", "-3 ").
std::string printForm(std::int16_t n);

}  // namespace vestrope::ui
