/*
 * Reads a typed decimal in one pass and, separately, narrows a double to 16 bits.
 */
#include "commands/field_number.h"

#include <cmath>

namespace vestrope::commands {

double fieldNumber(std::string_view text) {
  double whole = 0;
  double scale = 1;
  bool negative = false;
  bool signSeen = false;
  bool pointSeen = false;
  bool digitSeen = false;
  for (char c : text) {
    if (c == ' ') continue;
    // A sign counts only before the first digit or point; a later one ends the reading, so "12-5"
    // gives 12.
    if ((c == '-' || c == '+') && !signSeen && !digitSeen && !pointSeen) {
      signSeen = true;
      negative = c == '-';
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
    } else if (c >= '0' && c <= '9') {
      digitSeen = true;
      if (pointSeen) {
        // For "1.25" the scale 0.1 adds 0.2, then 0.01 adds 0.05.
        scale /= 10;
        whole += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      break;
    }
  }
  if (!digitSeen) return 0;
  return negative ? -whole : whole;
}

std::int16_t roundedNumber(double value) {
  double r = std::round(value);
  // Limits come before the cast, which is undefined for values out of range.
  if (r > INT16_MAX) return INT16_MAX;
  if (r < INT16_MIN) return INT16_MIN;
  return static_cast<std::int16_t>(r);
}

}  // namespace vestrope::commands
