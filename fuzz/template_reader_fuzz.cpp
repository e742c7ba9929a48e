// Any bytes as a file of the label template database: reading never
// crashes, takes long or grows without bound; every sheet it takes has
// from 1 to kMostLabelsPerSheet labels, each beginning on a paper of a
// real size, all of finite lengths, and each refusal is one line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "labels/sheet_layout.h"
#include "labels/sheet_template.h"

namespace {

void mustBeFinite(double value) {
  if (!std::isfinite(value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vestrope::labels;
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  SheetDatabase db;
  db.addFile("fuzz.xml", xml);
  for (const SheetTemplate& sheet : db.sheets()) {
    const int labels = sheet.labelsPerSheet();
    if (labels < 1 || labels > kMostLabelsPerSheet) std::abort();
    if (sheet.places.size() != static_cast<std::size_t>(labels)) std::abort();
    if (!(sheet.paper.widthPt > 0 && sheet.paper.widthPt <= 14400 && sheet.paper.heightPt > 0 &&
          sheet.paper.heightPt <= 14400))
      std::abort();
    mustBeFinite(sheet.width);
    mustBeFinite(sheet.height);
    mustBeFinite(sheet.markupMargin);
    mustBeFinite(sheet.cornerRadius);
    for (const LabelPlace& place : sheet.places)
      if (!(place.x >= 0 && place.x < sheet.paper.widthPt && place.y >= 0 &&
            place.y < sheet.paper.heightPt))
        std::abort();
    const vestrope::paper::Rect text = textRect(sheet, labels);
    mustBeFinite(text.x + text.y + text.width + text.height);
  }
  for (const auto* problems : {&db.problems(), &db.refused()})
    for (const TemplateProblem& problem : *problems)
      if (describe(problem).find('\n') != std::string::npos) std::abort();
  (void)formatSheetList(db.list());
  (void)db.find("fuzz 1");
  return 0;
}
