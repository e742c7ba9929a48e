#pragma once

#include <optional>
#include <string>
#include <string_view>

// Paper and envelope sizes, in PostScript points (1/72 in) as the PDF page
// is measured, with the PWG media names a print scheduler's `media`
// attribute takes.
namespace vestrope::paper {

inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kPointsPerMm = 72.0 / 25.4;

struct PaperSize {
  std::string name;  // "A4", "Letter", "DL", "C5", "C6", "C4", "#10"
  std::string pwg;   // "iso_a4_210x297mm"
  double widthPt = 0;
  double heightPt = 0;
};

// A4 and US Letter, portrait.
PaperSize a4();
PaperSize letter();

// A known size by its name, case-insensitive: "A4", "Letter" (also
// "US-Letter", "na_letter"), the envelopes "DL", "C6", "C5", "C4", "10"
// (also "#10"), or a full PWG name ("iso_c5_162x229mm"). Portrait, as the
// PWG names measure them: an envelope is turned with landscape().
std::optional<PaperSize> findPaper(std::string_view name);

// The same paper turned a quarter: width and height swapped, name and
// PWG name kept (the printer is fed the same envelope).
PaperSize landscape(PaperSize paper);

// A PWG self-describing name for a size no table names, as the scheduler
// forms them: "custom_WxHmm_WxHmm" (sizes in mm, at most two decimals).
std::string customPwgName(double widthPt, double heightPt);

// The paper of the locale's LC_PAPER category (the caller has called
// setlocale): A4 or Letter, whichever its size is; A4 when the locale
// names neither, or has no paper data (the C locale).
PaperSize localePaper();
// The same choice from a size in millimetres (LC_PAPER's own unit).
PaperSize paperOfLocaleSize(unsigned widthMm, unsigned heightMm);

}  // namespace vestrope::paper
