#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "labels/label_text.h"
#include "labels/sheet_layout.h"
#include "labels/sheet_template.h"
#include "mailing/label_rules.h"
#include "paper/paper_size.h"
#include "paper/pdf_document.h"

// The labels drawn on their pages: a sheet of labels, an envelope each,
// or the test sheet of outlines and numbers.
namespace vestrope::labels {

// What the labels go on: a sheet of labels (sheet set) or an envelope.
struct LabelPage {
  const SheetTemplate* sheet = nullptr;
  std::optional<EnvelopeLayout> envelope;
  paper::PaperSize paper;

  // The labels one page holds.
  int places() const { return sheet != nullptr ? placesPerSheet(*sheet) : 1; }
  // The box of a label's text on a sheet (1 to places()), or the
  // envelope's address.
  paper::Rect textBox(int place) const {
    return sheet != nullptr ? textRect(*sheet, place) : envelope->address;
  }
};

// How they are drawn: the text, the printer's correction, and what a
// sheet or an envelope adds.
struct LabelDrawing {
  paper::TextBlockStyle style;
  Adjustment adjustment;
  // A sheet's: the first place used (1 and up), each label's outline.
  int start = 1;
  bool outline = false;
  // An envelope's sender's lines, at its top left.
  std::vector<std::string> sender;
};

struct DrawnLabels {
  // Sheets used, or envelopes.
  int pages = 0;
  // The labels set smaller, and the lines cut or left out.
  LabelNotes notes;
};

// The labels in their order, from place `start` of the first sheet on
// (or one envelope each), a label's name broken again where its block is
// set smaller; a sink that failed takes nothing more, so the rest is not
// drawn. The document is not finished.
DrawnLabels drawLabels(paper::PdfDocument& document, const LabelPage& page,
                       std::span<const mailing::Label> labels, const LabelDrawing& how);

// One sheet of the outlines and the numbers of its places.
void drawTestSheet(paper::PdfDocument& document, const LabelPage& page, const LabelDrawing& how);

}  // namespace vestrope::labels
