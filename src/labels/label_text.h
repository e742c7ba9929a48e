#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labels/sheet_layout.h"
#include "labels/sheet_template.h"
#include "paper/pdf_document.h"

// A label's text on its sheet: the area it is fitted into, what is said
// of a label whose lines were set smaller, cut or left out, and whether a
// printer's correction keeps every label on the paper.
namespace vestrope::labels {

// The box of place `n`'s text inside the markup margin, and how it is
// used: all of it, or (a round or elliptic label) the ellipse inside it.
struct LabelArea {
  paper::Rect box;
  paper::TextArea area = paper::TextArea::Rectangle;
};
LabelArea labelArea(const SheetTemplate& sheet, int n);

// The name lines of a label broken for text set at `factor` of the
// style's size (a smaller size holds more on a line).
using NameBreaker = std::function<std::vector<std::string>(double factor)>;

// Sets the label's lines into its area in `style`'s font and alignment.
// Its first `nameLines` lines are its name, as one line or already
// broken: with `breakName` they are broken here to fit at the style's
// size; when the block must then be set smaller, or loses a line even so,
// the name is broken again for the size the block is set at, and that is
// taken when it loses no more lines. Gives the lines drawn and how.
struct DrawnLabel {
  std::vector<std::string> lines;
  paper::TextBlockResult result;
};
DrawnLabel drawLabelText(paper::PdfDocument& document, const LabelArea& area,
                         std::vector<std::string> lines, paper::TextBlockStyle style,
                         std::size_t nameLines = 0, const NameBreaker& breakName = {});

// The notes on one drawn label (`number` from 1 in the run, `name` its
// name line): a line for each line left out or cut with an ellipsis
// ("label 12, Mr. John Smith: 1 line left out: CANADA"), always told;
// and, for `verbose`, that it was set smaller and at what size.
struct LabelNotes {
  std::vector<std::string> lost;
  std::vector<std::string> smaller;
  std::size_t linesLost = 0;
};
void noteLabel(LabelNotes& notes, int number, std::string_view name,
               const std::vector<std::string>& lines, const paper::TextBlockResult& result);

// Why `adjustment` cannot be used on this page: a label (or an envelope's
// block) that the scale and offset would put beyond the paper, and by how
// much, or nothing. A sheet that reaches beyond its paper as it is made
// is held only to what it reaches without the adjustment.
std::optional<std::string> adjustmentOffPaper(const Adjustment& adjustment,
                                              const paper::PaperSize& page,
                                              const std::vector<paper::Rect>& boxes);
// The boxes `adjustmentOffPaper` holds to the paper: the outer box of
// every label of the sheet (from its Layouts, not place by place).
std::vector<paper::Rect> sheetExtent(const SheetTemplate& sheet);

}  // namespace vestrope::labels
