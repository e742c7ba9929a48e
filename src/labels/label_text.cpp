/*
 * Fits a label's lines into its area, words the notes on lines that suffered, and tests whether a
 * printer's adjustment pushes labels off the paper. drawLabelText tries name breaks with
 * fitTextBlock before it draws once, and its lines and result belong together when passed to
 * noteLabel. The paper test works on plain boxes, which sheetExtent supplies for a sheet, one for
 * each usable grid.
 */
#include "labels/label_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace vestrope::labels {

// The margin comes off both sides, so 180 wide with a margin of 9 leaves 162; a margin too big for
// the label leaves a size of 0, not a negative one.
LabelArea labelArea(const SheetTemplate& sheet, int n) {
  const paper::Rect outer = placeRect(sheet, n);
  const double m = sheet.markupMargin;
  LabelArea out;
  out.box = {outer.x + m, outer.y + m, std::max(0.0, outer.width - 2 * m),
             std::max(0.0, outer.height - 2 * m)};
  if (sheet.shape != LabelShape::Rectangle) out.area = paper::TextArea::Ellipse;
  return out;
}

// The name is broken for full size first; if that shrinks the block or loses lines, up to two
// tighter breaks are tried and the first that improves on it is drawn. Without a breaker, or with
// a name count of 0 or beyond the lines, the lines are drawn as given.
DrawnLabel drawLabelText(paper::PdfDocument& document, const LabelArea& area,
                         std::vector<std::string> lines, paper::TextBlockStyle style,
                         std::size_t nameLines, const NameBreaker& breakName) {
  style.area = area.area;
  const auto lost = [](const paper::TextBlockResult& r) { return r.leftOut.size() + r.cut.size(); };
  if (breakName && nameLines > 0 && nameLines <= lines.size()) {
    // Broken for the style's size here, where the lines are measured for
    // the drawing too: each is laid out once.
    std::vector<std::string> named = breakName(1);
    const auto end = lines.begin() + static_cast<std::ptrdiff_t>(nameLines);
    // From here on this counts the newly broken name, so that the lines after it are found
    // correctly when another break is put in front of them.
    nameLines = named.size();
    lines.erase(lines.begin(), end);
    lines.insert(lines.begin(), std::make_move_iterator(named.begin()),
                 std::make_move_iterator(named.end()));
    const paper::TextBlockResult first = document.fitTextBlock(area.box, lines, style);
    if (first.blockPt < style.font.sizePt || lost(first) > 0) {
      // Broken for the size the block came to, then for the smallest.
      for (double pt : {first.blockPt, std::min(style.minimumPt, style.font.sizePt)}) {
        std::vector<std::string> again = breakName(pt / style.font.sizePt);
        // A break that saves no line leaves the block as tall as before, so it is not worth a fit.
        if (again.size() >= nameLines) continue;
        again.insert(again.end(), lines.begin() + static_cast<std::ptrdiff_t>(nameLines),
                     lines.end());
        const paper::TextBlockResult r = document.fitTextBlock(area.box, again, style);
        // Must lose no more lines than the first fit, and either lose fewer or be set larger. With
        // nothing lost in either, 8 pt replaces 7 pt, but an equal result leaves the first break
        // in place.
        if (lost(r) <= lost(first) && (lost(r) < lost(first) || r.blockPt > first.blockPt)) {
          lines = std::move(again);
          break;
        }
      }
    }
  }
  DrawnLabel out;
  out.result = document.drawTextBlock(area.box, lines, style);
  out.lines = std::move(lines);
  return out;
}

namespace {

std::string joined(const std::vector<std::string>& lines, const std::vector<std::size_t>& which) {
  std::string out;
  for (std::size_t i : which) out += (out.empty() ? "" : " / ") + lines[i];
  return out;
}

std::string count(std::size_t n) { return std::to_string(n) + (n == 1 ? " line " : " lines "); }

}  // namespace

void noteLabel(LabelNotes& notes, int number, std::string_view name,
               const std::vector<std::string>& lines, const paper::TextBlockResult& result) {
  // Counts lines, while `lost` gets at most two entries for a label: one for lines left out, one
  // for lines cut.
  notes.linesLost += result.leftOut.size() + result.cut.size();
  const std::string label = "label " + std::to_string(number) + ", " + std::string(name) + ": ";
  if (!result.leftOut.empty())
    notes.lost.push_back(label + count(result.leftOut.size()) +
                         "left out: " + joined(lines, result.leftOut));
  if (!result.cut.empty())
    notes.lost.push_back(label + count(result.cut.size()) +
                         "cut short: " + joined(lines, result.cut));
  if (!result.smaller.empty()) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f pt", result.smallestPt);
    // Drops the closing ": " of the label text, giving "label 3, Name (7.5 pt)".
    notes.smaller.push_back(label.substr(0, label.size() - 2) + " (" + size + ")");
  }
}

// A grid's outermost labels bound all the others in it, so one box for each grid is enough.
std::vector<paper::Rect> sheetExtent(const SheetTemplate& sheet) {
  std::vector<paper::Rect> out;
  for (const LabelGrid& g : sheet.layouts) {
    if (g.nx <= 0 || g.ny <= 0) continue;
    // With x0 10, dx 70 and 3 columns the last is at 150. A negative step puts it left of x0,
    // hence the min and max below.
    const double lastX = g.x0 + (g.nx - 1) * g.dx;
    const double lastY = g.y0 + (g.ny - 1) * g.dy;
    const double left = std::min(g.x0, lastX);
    const double top = std::min(g.y0, lastY);
    out.push_back({left, top, std::max(g.x0, lastX) - left + sheet.width,
                   std::max(g.y0, lastY) - top + sheet.height});
  }
  return out;
}

// Measures the overhang at each edge with and without the adjustment and reports only the growth.
std::optional<std::string> adjustmentOffPaper(const Adjustment& adjustment,
                                              const paper::PaperSize& page,
                                              const std::vector<paper::Rect>& boxes) {
  const paper::Transform t = pageTransform(adjustment);
  // How far beyond each edge: left, top, right, bottom.
  double before[4] = {0, 0, 0, 0};
  double after[4] = {0, 0, 0, 0};
  // The edges start at 0 and only grow, so a box inside the paper adds nothing and the worst box
  // decides.
  const auto beyond = [&page](double(&edges)[4], double x0, double y0, double x1, double y1) {
    edges[0] = std::max(edges[0], -x0);
    edges[1] = std::max(edges[1], -y0);
    edges[2] = std::max(edges[2], x1 - page.widthPt);
    edges[3] = std::max(edges[3], y1 - page.heightPt);
  };
  for (const paper::Rect& b : boxes) {
    beyond(before, b.x, b.y, b.x + b.width, b.y + b.height);
    // Scaled first, then moved, in the order the page transform has; the two must agree for the
    // test to match the drawing.
    beyond(after, b.x * t.scale + t.dxPt, b.y * t.scale + t.dyPt,
           (b.x + b.width) * t.scale + t.dxPt, (b.y + b.height) * t.scale + t.dyPt);
  }
  static const char* const kEdges[4] = {"left", "top", "right", "bottom"};
  std::string out;
  // A hundredth of a millimetre is the database's own rounding.
  constexpr double kSlack = 0.01 * paper::kPointsPerMm;
  for (int e = 0; e < 4; ++e) {
    const double over = after[e] - before[e];
    // A sheet that already reaches 1 mm over an edge and 1.5 mm once adjusted is reported as 0.5
    // mm.
    if (over <= kSlack) continue;
    char part[96];
    std::snprintf(part, sizeof part, "%s%.1f mm beyond the %s edge", out.empty() ? "" : ", ",
                  over / paper::kPointsPerMm, kEdges[e]);
    out += part;
  }
  if (out.empty()) return std::nullopt;
  char given[96];
  std::snprintf(given, sizeof given, "--scale %g and --offset %g,%g", adjustment.scalePercent,
                adjustment.offsetXmm, adjustment.offsetYmm);
  return std::string(given) + " would put labels off the paper: " + out;
}

}  // namespace vestrope::labels
