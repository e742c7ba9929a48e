/*
 * Puts names, numbers and texts of the label database into the forms in which they are compared,
 * ordered and printed. Folding gives the key under which two names are equal, and the natural
 * order sorts names for people, with the listing using both. The functions keep no state, so they
 * can be called in any order. Characters go to the ctype functions as unsigned char, because a
 * negative value is undefined there.
 */
#include "labels/sheet_names.h"

#include <cctype>
#include <cstdio>

namespace vestrope::labels {

std::string fold(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A blank is only remembered here and written before the next other character, so leading
      // and trailing ones vanish: "  Avery   L7160 " becomes "avery l7160".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool naturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string_view na = a.substr(i, ei - i);
      std::string_view nb = b.substr(j, ej - j);
      while (na.size() > 1 && na[0] == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb[0] == '0') nb.remove_prefix(1);
      // Without leading zeros the longer run of digits is the larger number, and runs of equal
      // length compare as text. Nothing is converted, so no length of number can overflow.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    const int la = std::tolower(ca);
    const int lb = std::tolower(cb);
    if (la != lb) return la < lb;
    ++i;
    ++j;
  }
  // One name is used up: the one with less left comes first. Equal names give false, as std::sort
  // requires.
  return a.size() - i < b.size() - j;
}

std::string shortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // The fixed decimals guarantee a point where the stripping of zeros stops: "210.000" becomes
  // "210." and then "210", not "21".
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // In UTF-8 a C1 character is C2 followed by 80 to 9F. Both bytes become a single "?", while
    // other multi-byte characters pass unchanged.
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += '?';
      ++i;
    } else {
      out += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace vestrope::labels
