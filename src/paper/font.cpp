#include "paper/font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

namespace vestrope::paper {

namespace {

// Family names compared as fontconfig's users write them: case and
// blanks aside ("dejavusans" is "DejaVu Sans").
std::string folded(std::string_view name) {
  std::string out;
  for (char c : name)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether the last word of a description is written as a size would be
// ("-5", "nan", "1e308", "0", "12px"), whatever Pango makes of it.
bool endsInANumber(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  std::size_t start = text.size();
  while (start > 0 && !std::isspace(static_cast<unsigned char>(text[start - 1]))) --start;
  std::string_view word = text.substr(start);
  if (word.size() > 2 && word.substr(word.size() - 2) == "px") word.remove_suffix(2);
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return !word.empty() && end == word.data() + word.size() &&
         (ec == std::errc() || ec == std::errc::result_out_of_range);
}

// The families fontconfig stands for a font of its choice: asking for
// one is asking for whatever it offers.
bool genericFamily(std::string_view family) {
  const std::string name = folded(family);
  for (const char* generic : {"sans", "sans-serif", "serif", "monospace", "mono", "system-ui",
                              "cursive", "fantasy", "emoji", "math"})
    if (name == generic) return true;
  return false;
}

}  // namespace

std::optional<FontSpec> parseFont(std::string_view text) {
  const std::string owned(text);
  PangoFontDescription* desc = pango_font_description_from_string(owned.c_str());
  FontSpec spec;
  const char* family = pango_font_description_get_family(desc);
  if (family != nullptr) spec.family = family;
  const int size = pango_font_description_get_size(desc);
  const bool absolute = pango_font_description_get_size_is_absolute(desc) != 0;
  if (size > 0) spec.sizePt = static_cast<double>(size) / PANGO_SCALE;
  if (absolute) spec.sizePt = spec.sizePt * 72.0 / 96.0;
  // A size written that Pango did not take (a negative one, nan, beyond
  // its range) or took as none (0) is a bad size, not part of the name.
  const bool badSize = endsInANumber(owned) && (size <= 0 || endsInANumber(spec.family));
  if (spec.family.empty() || badSize || spec.sizePt <= 0 || spec.sizePt > 1000) {
    pango_font_description_free(desc);
    return std::nullopt;
  }
  // Pango is given the size in points whatever form the user wrote.
  pango_font_description_set_size(desc, static_cast<int>(spec.sizePt * PANGO_SCALE + 0.5));
  char* described = pango_font_description_to_string(desc);
  spec.description = described;
  g_free(described);
  pango_font_description_free(desc);
  return spec;
}

bool fontFound(const FontSpec& font) {
  // The configuration Pango itself uses, so the answer is the font the
  // page would get.
  FcConfig* config = nullptr;
  bool found = false;
  // A description may name several families ("DejaVu Sans,Sans"): the
  // first is the one asked for.
  std::string first = font.family.substr(0, font.family.find(','));
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(""));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(first.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  if (match != nullptr) {
    FcChar8* family = nullptr;
    if (genericFamily(first) && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
      found = true;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
      if (folded(reinterpret_cast<const char*>(family)) == folded(first)) found = true;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace vestrope::paper
