/*
 * Writes 16-bit numbers in decimal: printForm turns -5 into "-5 " and 5 into " 5 ".
 */
#include "shell/number_text.h"

#include <cstdlib>

namespace vestrope {

std::string numberText(std::int16_t n) {
  int value = n;
  return std::to_string(std::abs(value));
}

std::string printForm(std::int16_t n) { return (n < 0 ? "-" : " ") + numberText(n) + " "; }

}  // namespace vestrope
