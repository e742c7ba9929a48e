#pragma once

#include <optional>
#include <string>
#include <string_view>

// Fonts as the user names them ("DejaVu Sans 10", "DejaVu Sans Mono Bold
// 9"), found through fontconfig.
namespace vestrope::paper {

inline constexpr std::string_view kDefaultFont = "DejaVu Sans 10";
inline constexpr std::string_view kDefaultMonoFont = "DejaVu Sans Mono 10";
// No line is set smaller than this when it is fitted to its space.
inline constexpr double kMinimumFontPt = 6.0;

struct FontSpec {
  std::string description;  // "DejaVu Sans Bold 10": what Pango is given
  std::string family;       // "DejaVu Sans"
  double sizePt = 10;
};

// Reads "NAME [STYLE]... [SIZE]" as Pango reads a font description; the
// size is in points, 10 when none is given. Empty when there is no
// family, or the size is not above 0 or above 1000 (a last word written
// as a number, "-5", "nan" or "1e308", is a size).
std::optional<FontSpec> parseFont(std::string_view text);

// Whether fontconfig has a font of `font`'s family. Fontconfig always
// offers some font in place of an unknown one; this says whether the one
// offered is of the family asked for (case and blanks aside), so that a
// caller can refuse a font the user would not get. A generic family
// ("Sans", "Serif", "Monospace") is found when fontconfig offers any.
bool fontFound(const FontSpec& font);

}  // namespace vestrope::paper
