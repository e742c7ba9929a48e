#include "ui/number_text.h"

#include <cstdlib>

namespace vestrope {

std::string numberText(std::int16_t n) {
  int value = n;
  return std::to_string(std::abs(value));
}

std::string printForm(std::int16_t n) {
  std::string out(1, n < 0 ? '-' : ' ');
  out.append(numberText(n));
  out.push_back(' ');
  return out;
}

}  // namespace vestrope
