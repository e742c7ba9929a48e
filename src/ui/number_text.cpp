/*
 * Turns 16-bit numbers into message text; printForm puts the sign place and the closing blank
 * around the digits numberText gives.
 */
#include "ui/number_text.h"

#include <charconv>
#include <iterator>

namespace vestrope::ui {

std::string numberText(std::int16_t n) {
  // The negation is done in int, so -32768 gives 32768, which int16_t cannot hold. Its five digits
  // fit the buffer.
  const int magnitude = n < 0 ? -n : n;
  char digits[8];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), magnitude);
  return std::string(std::begin(digits), written.ptr);
}

std::string printForm(std::int16_t n) {
  std::string out(1, n < 0 ? '-' : ' ');
  out.append(numberText(n));
  out.push_back(' ');
  return out;
}

}  // namespace vestrope::ui
