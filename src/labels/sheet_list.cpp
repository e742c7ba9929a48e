// The sheets of --list-sheets: which are shown, in which order, and
// their table.

#include <algorithm>
#include <array>
#include <string>

#include "labels/sheet_names.h"
#include "labels/sheet_template.h"

namespace vestrope::labels {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

// The pointers lead into sheets_, so they hold only while the database lives and takes in no
// further sheet.
std::vector<const SheetTemplate*> SheetDatabase::list(std::string_view word) const {
  const std::string wanted = fold(word);
  std::vector<const SheetTemplate*> out;
  for (const SheetTemplate& sheet : sheets_) {
    // A sheet is dropped when none of its texts holds the word. The full name is tried besides
    // brand and part, because a word such as "avery l71" spans both.
    if (!wanted.empty() && fold(sheet.brand).find(wanted) == std::string::npos &&
        fold(sheet.part).find(wanted) == std::string::npos &&
        fold(sheet.paperId).find(wanted) == std::string::npos &&
        fold(sheet.description).find(wanted) == std::string::npos &&
        fold(sheet.name()).find(wanted) == std::string::npos)
      continue;
    out.push_back(&sheet);
  }
  // Brands that fold to the same text, "Avery" and "AVERY", count as one here, so their sheets are
  // ordered together by part.
  std::sort(out.begin(), out.end(), [](const SheetTemplate* a, const SheetTemplate* b) {
    if (fold(a->brand) != fold(b->brand)) return naturalLess(a->brand, b->brand);
    return naturalLess(a->part, b->part);
  });
  return out;
}

std::string formatSheetList(const std::vector<const SheetTemplate*>& sheets) {
  std::vector<std::array<std::string, 6>> rows;
  rows.push_back({"BRAND", "PART", "PAPER", "LABELS", "LABEL SIZE", "DESCRIPTION"});
  for (const SheetTemplate* sheet : sheets) {
    // The PWG names of North American sizes begin with "na_", and such sheets are given in inches:
    // a width of 189 points is 189 / 72 = "2.625 in". Searching backwards from position 0 tests
    // the beginning alone.
    const bool inches = sheet->paper.pwg.rfind("na_", 0) == 0;
    const double unit = inches ? kPointsPerInch : kPointsPerMm;
    const std::string suffix = inches ? " in" : " mm";
    std::string size;
    if (sheet->shape == LabelShape::Round)
      size = shortNumber(sheet->width / unit) + suffix + " round";
    else
      size = shortNumber(sheet->width / unit) + " x " + shortNumber(sheet->height / unit) + suffix +
             (sheet->shape == LabelShape::Ellipse ? " ellipse" : "");
    rows.push_back({shown(sheet->brand), shown(sheet->part), shown(sheet->paperId),
                    std::to_string(sheet->labelsPerSheet()), size, shown(sheet->description)});
  }
  // The headings are a row like the others, so no column is narrower than its heading, and an
  // empty list still gives the heading line.
  std::array<std::size_t, 6> widths{};
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      std::string cell = row[i];
      // The count is a number: set to the right.
      if (i == 3) cell.insert(0, widths[i] - cell.size(), ' ');
      // The count already fills its column ("21" under "LABELS" got four blanks in front), so this
      // pads the text columns. The last column is left as it is.
      if (i + 1 < row.size()) cell.resize(widths[i], ' ');
      line += cell;
      if (i + 1 < row.size()) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace vestrope::labels
