/*
 * Turns sheet templates, envelope sizes and the user's offset and scale into positions in points.
 * A sheet's grids become one numbered list of places; placeRect looks a number up in it, and the
 * text box and outline are both derived from that box. For adjustments, parseOffset reads the
 * text, checkAdjustment sets the limits and pageTransform gives the form a page takes.
 */
#include "labels/sheet_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace vestrope::labels {

namespace {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

}  // namespace

// By row from the top, then across (a few hundredths of a point count as
// one row, for the database's rounded numbers).
std::vector<LabelPlace> labelPlaces(const SheetTemplate& sheet) {
  // Places are collected grid by grid, so a sheet with several grids needs the sort to be numbered
  // across the whole paper.
  std::vector<LabelPlace> out;
  for (const LabelGrid& grid : sheet.layouts)
    for (int iy = 0; iy < grid.ny; ++iy)
      for (int ix = 0; ix < grid.nx; ++ix)
        out.push_back({grid.x0 + ix * grid.dx, grid.y0 + iy * grid.dy});
  // Rows at 36.00 and 36.03 count as one, and x decides. Places that match in both directions keep
  // the order of their grids.
  std::stable_sort(out.begin(), out.end(), [](const LabelPlace& a, const LabelPlace& b) {
    if (std::abs(a.y - b.y) > 0.05) return a.y < b.y;
    return a.x < b.x - 0.05;
  });
  return out;
}

int placesPerSheet(const SheetTemplate& sheet) { return sheet.labelsPerSheet(); }

paper::Rect placeRect(const SheetTemplate& sheet, int n) {
  // A sheet made by hand, not read, has its places worked out here.
  const std::vector<LabelPlace> worked =
      sheet.places.empty() ? labelPlaces(sheet) : std::vector<LabelPlace>();
  // Refers to one list or the other without copying the stored one; `worked` has to outlive this
  // reference.
  const std::vector<LabelPlace>& all = sheet.places.empty() ? worked : sheet.places;
  // A number outside the sheet gives an empty box, not an error.
  if (n < 1 || static_cast<std::size_t>(n) > all.size()) return {};
  const LabelPlace& o = all[static_cast<std::size_t>(n - 1)];
  return {o.x, o.y, sheet.width, sheet.height};
}

paper::Rect textRect(const SheetTemplate& sheet, int n) {
  paper::Rect box = placeRect(sheet, n);
  const double m = sheet.markupMargin;
  box = {box.x + m, box.y + m, std::max(0.0, box.width - 2 * m), std::max(0.0, box.height - 2 * m)};
  if (sheet.shape == LabelShape::Rectangle) return box;
  // The largest box of the label's proportions inside its ellipse.
  const double w = box.width / std::sqrt(2.0);
  const double h = box.height / std::sqrt(2.0);
  // Dividing both sides by the root of 2 puts the corners on the ellipse. A circle 100 wide gives
  // a square of about 70.7, set in by 14.6 on each side.
  return {box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h};
}

void drawOutline(paper::PdfDocument& document, const SheetTemplate& sheet, int n) {
  const paper::Rect box = placeRect(sheet, n);
  if (sheet.shape == LabelShape::Rectangle)
    document.strokeRect(box, sheet.cornerRadius);
  else
    document.strokeEllipse(box);
}

std::optional<std::string> checkAdjustment(const Adjustment& adjustment,
                                           const paper::PaperSize& paper) {
  // Both limits are written as negated comparisons so that a NaN, which fails every comparison, is
  // refused too.
  if (!(adjustment.scalePercent >= 50 && adjustment.scalePercent <= 200))
    return "the scale must be from 50 to 200 percent";
  const double x = std::abs(adjustment.offsetXmm) * kPointsPerMm;
  const double y = std::abs(adjustment.offsetYmm) * kPointsPerMm;
  // On a page 600 pt wide the offset may be up to 150 pt either way.
  if (!(x <= paper.widthPt / 4) || !(y <= paper.heightPt / 4))
    return "the offset is beyond a quarter of the page";
  return std::nullopt;
}

// The offset is not scaled itself: 2 mm moves the print 2 mm at 95 percent as well.
paper::Transform pageTransform(const Adjustment& adjustment) {
  return {adjustment.offsetXmm * kPointsPerMm, adjustment.offsetYmm * kPointsPerMm,
          adjustment.scalePercent / 100};
}

std::optional<Adjustment> parseOffset(std::string_view text) {
  auto number = [](std::string_view part) -> std::optional<double> {
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
      part.remove_prefix(1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back())))
      part.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    double value = 0;
    // Reads a decimal point whatever the locale, which matters as the program sets the user's
    // locale and the comma separates the two numbers.
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part must be used up, so "1.5mm" is refused, and so is "1,2,3", whose second part
    // is "2,3". from_chars also reads "inf" and "nan", hence the finite test.
    if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() ||
        !std::isfinite(value))
      return std::nullopt;
    return value;
  };
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto x = number(text.substr(0, comma));
  auto y = number(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  // Only the offsets are filled in; the scale stays at its default of 100.
  Adjustment adjustment;
  adjustment.offsetXmm = *x;
  adjustment.offsetYmm = *y;
  return adjustment;
}

std::optional<EnvelopeLayout> envelopeLayout(std::string_view size) {
  std::string name;
  for (char c : size) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "#10") name = "10";
  // Per size, in the envelope's own unit, landscape: the address block's
  // left, top and the strip kept free at the right and bottom (the post's
  // reading and code zone), and the sender's block.
  struct Place {
    const char* name;
    const char* paper;
    double unit;
    double left, top, right, bottom;
    double senderWidth, senderHeight, senderInset;
  };
  // The first name is matched against the user's upper-cased text, the second looks up the paper;
  // they differ for "10".
  static const Place kPlaces[] = {
      {"DL", "DL", kPointsPerMm, 100, 50, 10, 15, 90, 35, 10},
      {"C6", "C6", kPointsPerMm, 70, 50, 10, 15, 70, 35, 10},
      {"C5", "C5", kPointsPerMm, 105, 75, 15, 20, 100, 50, 12},
      {"C4", "C4", kPointsPerMm, 150, 110, 20, 25, 120, 60, 15},
      {"10", "#10", kPointsPerInch, 4, 2, 0.5, 0.625, 3.5, 1.25, 0.375},
  };
  for (const Place& place : kPlaces) {
    if (name != place.name) continue;
    EnvelopeLayout layout;
    // The lookup is dereferenced unchecked, so a row added to the table must name a paper that
    // findPaper knows.
    layout.page = paper::landscape(*paper::findPaper(place.paper));
    const double u = place.unit;
    // Width and height are what the margins leave: DL, 220 by 110 mm, gives a block of 110 by 45
    // mm.
    layout.address = {place.left * u, place.top * u,
                      layout.page.widthPt - (place.left + place.right) * u,
                      layout.page.heightPt - (place.top + place.bottom) * u};
    layout.sender = {place.senderInset * u, place.senderInset * u, place.senderWidth * u,
                     place.senderHeight * u};
    return layout;
  }
  return std::nullopt;
}

}  // namespace vestrope::labels
