#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labels/sheet_template.h"
#include "paper/paper_size.h"
#include "paper/pdf_document.h"

// Where each label of a sheet lies, and where an envelope's addresses go.
namespace vestrope::labels {

// The places of a sheet are numbered from 1 across the top row, then each
// row below (over all the sheet's Layouts, sorted by their position on
// the paper), as the label program users know numbers them.
int placesPerSheet(const SheetTemplate& sheet);
// Every label's top-left corner, in place order: what a sheet read keeps
// as its places.
std::vector<LabelPlace> labelPlaces(const SheetTemplate& sheet);
// The outer box of place `n` (1 to placesPerSheet), on the sheet's own
// coordinates; a round label's box holds its circle.
paper::Rect placeRect(const SheetTemplate& sheet, int n);
// The box text goes in: inside the markup margin; for a round or
// elliptic label the largest box of the same shape that fits inside its
// margin (the circle's inscribed square).
paper::Rect textRect(const SheetTemplate& sheet, int n);
// Draws the outline of place `n` (rounded rectangle, circle or ellipse).
void drawOutline(paper::PdfDocument& document, const SheetTemplate& sheet, int n);

// A printer's correction, as the user gives it: --offset X,Y (mm, may be
// negative) and --scale PERCENT.
struct Adjustment {
  double offsetXmm = 0;
  double offsetYmm = 0;
  double scalePercent = 100;
};
// Why the adjustment cannot be used on `paper` (a scale outside 50-200 %,
// an offset beyond a quarter of the page's width or height), or nothing.
std::optional<std::string> checkAdjustment(const Adjustment& adjustment,
                                           const paper::PaperSize& paper);
// The page transform that applies it to everything drawn (scaled from the
// page's top-left corner, then moved).
paper::Transform pageTransform(const Adjustment& adjustment);
// Reads "X,Y" in millimetres ("1.5,-2"); nothing when it is not two numbers.
std::optional<Adjustment> parseOffset(std::string_view text);

// One envelope a page, landscape: the page, the address block at the
// usual place for the size (right of the middle, above the bottom strip
// the post keeps for its codes) and the sender's block at the top left.
struct EnvelopeLayout {
  paper::PaperSize page;  // landscape; the PWG name of the envelope
  paper::Rect address;
  paper::Rect sender;
};
// "DL", "C6", "C5", "C4" or "10" (also "#10"), case aside.
std::optional<EnvelopeLayout> envelopeLayout(std::string_view size);

}  // namespace vestrope::labels
