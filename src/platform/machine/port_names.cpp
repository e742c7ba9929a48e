/*
 * Matches device names by trimming trailing blanks first and then ignoring letter case, so leading
 * blanks or a missing colon still make a name differ.
 */
#include "platform/machine/port_names.h"

#include <cctype>

namespace vestrope::platform {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for a negative char, hence the cast for bytes from 0x80 up.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The result views the caller's buffer and must not outlive it; an all-blank name gives an empty
// view.
std::string_view trimName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

bool isPortName(std::string_view name) {
  std::string u = portKey(name);
  return u == "LPT1:" || u == "LPT2:" || u == "COM1:" || u == "COM2:";
}

std::string portKey(std::string_view name) { return upper(trimName(name)); }

bool isScreenName(std::string_view name) { return equalsIgnoringCase(trimName(name), "SCRN:"); }

}  // namespace vestrope::platform
