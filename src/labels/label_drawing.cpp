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
    senderStyle.align = paper::VerticalAlign::Top;
    for (const mailing::Label& label : labels) {
      beginPage(document, page, how);
      if (!how.sender.empty())
        document.drawTextBlock(page.envelope->sender, how.sender, senderStyle);
      if (!document.drawTextBlock(page.envelope->address, label.lines, how.style).cut.empty())
        ++drawn.cutToFit;
      if (document.failed()) break;
    }
    drawn.pages = static_cast<int>(labels.size());
    return drawn;
  }
  const int perSheet = page.places();
  int place = how.start - 1;
  for (const mailing::Label& label : labels) {
    if (place % perSheet == 0 || drawn.pages == 0) {
      beginPage(document, page, how);
      ++drawn.pages;
      if (how.outline)
        for (int n = 1; n <= perSheet; ++n) drawOutline(document, *page.sheet, n);
    }
    const int n = place % perSheet + 1;
    if (!document.drawTextBlock(textRect(*page.sheet, n), label.lines, how.style).cut.empty())
      ++drawn.cutToFit;
    ++place;
    if (document.failed()) break;
  }
  return drawn;
}

void drawTestSheet(paper::PdfDocument& document, const LabelPage& page, const LabelDrawing& how) {
  beginPage(document, page, how);
  for (int n = 1; n <= page.places(); ++n) {
    drawOutline(document, *page.sheet, n);
    document.drawTextBlock(textRect(*page.sheet, n), {std::to_string(n)}, how.style);
  }
}

}  // namespace vestrope::labels
