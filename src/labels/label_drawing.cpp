/*
 * Puts labels on PDF pages: one envelope for each label, sheets filled place by place, or a single
 * test sheet. A set envelope in the LabelPage selects the first way; the other two need its sheet.
 * Pages are opened with the printer's adjustment already applied, and what became of a label's
 * lines is gathered through noteLabel into the result.
 */
#include "labels/label_drawing.h"

namespace vestrope::labels {

namespace {

void beginPage(paper::PdfDocument& document, const LabelPage& page, const LabelDrawing& how) {
  document.beginPage(page.paper.widthPt, page.paper.heightPt, pageTransform(how.adjustment));
}

}  // namespace

DrawnLabels drawLabels(paper::PdfDocument& document, const LabelPage& page,
                       std::span<const mailing::Label> labels, const LabelDrawing& how) {
  DrawnLabels drawn;
  if (page.envelope) {
    paper::TextBlockStyle senderStyle = how.style;
    // The sender's block stays at the top whatever alignment the address has.
    senderStyle.align = paper::VerticalAlign::Top;
    int number = 0;
    for (const mailing::Label& label : labels) {
      beginPage(document, page, how);
      if (!how.sender.empty())
        document.drawTextBlock(page.envelope->sender, how.sender, senderStyle);
      noteLabel(drawn.notes, ++number, label.name, label.lines,
                document.drawTextBlock(page.envelope->address, label.lines, how.style));
      if (document.failed()) break;
    }
    drawn.pages = static_cast<int>(labels.size());
    return drawn;
  }
  const int perSheet = page.places();
  // The width a name line is broken to, as the labels were made for.
  const double nameWidth = page.textBox(1).width;
  int number = 0;
  // Counts from 0 across all sheets: with 8 places and start 7, the labels take places 7 and 8,
  // then 1 of the next sheet.
  int place = how.start - 1;
  for (const mailing::Label& label : labels) {
    // The second test opens the first page when `start` is not 1.
    if (place % perSheet == 0 || drawn.pages == 0) {
      beginPage(document, page, how);
      ++drawn.pages;
      if (how.outline)
        for (int n = 1; n <= perSheet; ++n) drawOutline(document, *page.sheet, n);
    }
    const int n = place % perSheet + 1;
    // Widths are measured at full size and scaled: at factor 0.8 a line of 240 pt counts as 192
    // and fits a width of 200.
    const NameBreaker breakName = [&](double factor) {
      return mailing::nameLines(label.names, [&](std::string_view line) {
        return document.measureText(line, how.style.font).width * factor <= nameWidth;
      });
    };
    const DrawnLabel text = drawLabelText(document, labelArea(*page.sheet, n), label.lines,
                                          how.style, label.nameLines, breakName);
    // The result's indices refer to the lines as drawn, which may be broken otherwise than
    // label.lines.
    noteLabel(drawn.notes, ++number, label.name, text.lines, text.result);
    ++place;
    if (document.failed()) break;
  }
  return drawn;
}

void drawTestSheet(paper::PdfDocument& document, const LabelPage& page, const LabelDrawing& how) {
  beginPage(document, page, how);
  for (int n = 1; n <= page.places(); ++n) {
    drawOutline(document, *page.sheet, n);
    drawLabelText(document, labelArea(*page.sheet, n), {std::to_string(n)}, how.style);
  }
}

}  // namespace vestrope::labels
