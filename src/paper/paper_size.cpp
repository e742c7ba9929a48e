/*
 * Turns a paper name or the locale's paper dimensions into a PaperSize in points. Names are looked
 * up in one table, whose rows keep the unit of their PWG name until make() converts them. The
 * locale's dimensions only choose between A4 and Letter, and customPwgName goes the other way,
 * from points to a name.
 */
#include "paper/paper_size.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace vestrope::paper {

namespace {

struct Known {
  const char* name;
  const char* pwg;
  double width;  // in the PWG name's unit
  double height;
  bool inches;
  std::initializer_list<const char*> aliases;
};

// a4() and letter() take rows 0 and 1 by position, so these two must stay first.
const Known kKnown[] = {
    {"A4", "iso_a4_210x297mm", 210, 297, false, {"iso_a4"}},
    {"Letter", "na_letter_8.5x11in", 8.5, 11, true, {"US-Letter", "na_letter", "US Letter"}},
    {"DL", "iso_dl_110x220mm", 110, 220, false, {"iso_dl"}},
    {"C6", "iso_c6_114x162mm", 114, 162, false, {"iso_c6"}},
    {"C5", "iso_c5_162x229mm", 162, 229, false, {"iso_c5"}},
    {"C4", "iso_c4_229x324mm", 229, 324, false, {"iso_c4"}},
    {"#10", "na_number-10_4.125x9.5in", 4.125, 9.5, true, {"10", "na_number-10", "number10"}},
};

// The lengths are compared first, which keeps std::equal from reading past the end of b.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

PaperSize make(const Known& k) {
  // A4's 210 mm becomes 210 x 72 / 25.4, about 595.28 points; Letter's 8.5 in becomes 612.
  const double unit = k.inches ? kPointsPerInch : kPointsPerMm;
  return {k.name, k.pwg, k.width * unit, k.height * unit};
}

std::string mm(double pt) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", pt / kPointsPerMm);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

PaperSize a4() { return make(kKnown[0]); }
PaperSize letter() { return make(kKnown[1]); }

// Only whole names match, so an empty or unknown one gives nullopt and the caller picks its own
// fallback.
std::optional<PaperSize> findPaper(std::string_view name) {
  for (const Known& k : kKnown) {
    if (sameName(name, k.name) || sameName(name, k.pwg)) return make(k);
    for (const char* alias : k.aliases)
      if (sameName(name, alias)) return make(k);
  }
  return std::nullopt;
}

PaperSize landscape(PaperSize paper) {
  std::swap(paper.widthPt, paper.heightPt);
  return paper;
}

std::string customPwgName(double widthPt, double heightPt) {
  std::string size = mm(widthPt) + "x" + mm(heightPt) + "mm";
  return "custom_" + size + "_" + size;
}

// The order of the sides matters: 216 x 279 gives Letter, while 279 x 216 gives A4, as 0 x 0 does.
PaperSize paperOfLocaleSize(unsigned widthMm, unsigned heightMm) {
  // Letter is 215.9 x 279.4 mm, which locales give as 216 x 279.
  if (widthMm >= 214 && widthMm <= 217 && heightMm >= 278 && heightMm <= 280) return letter();
  return a4();
}

// The mask keeps the low 32 bits, as the number is narrower than a 64-bit pointer.
PaperSize localePaper() {
  // glibc gives the two numbers as the pointer's value, not as text.
  const auto width = static_cast<unsigned>(
      reinterpret_cast<std::uintptr_t>(nl_langinfo(_NL_PAPER_WIDTH)) & 0xffffffffU);
  const auto height = static_cast<unsigned>(
      reinterpret_cast<std::uintptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)) & 0xffffffffU);
  return paperOfLocaleSize(width, height);
}

}  // namespace vestrope::paper
