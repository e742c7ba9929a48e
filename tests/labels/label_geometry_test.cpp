// The sheets as a printer sees them: text drawn into each label of a
// sheet, read back from the PDF by poppler, must lie inside that label's
// rectangle as worked out here from the template's own numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "labels/sheet_layout.h"
#include "support/pdf_text.h"
#include "support/test_files.h"

namespace vestrope::labels {
namespace {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

constexpr std::string_view kSheets = R"(<Glabels-templates>
  <Template brand="Avery" part="3274.2" size="US-Letter" _description="Small Round Labels">
    <Label-round id="0" radius="0.75in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="4" ny="5" x0="0.5in" y0="0.75in" dx="2in" dy="2in"/>
    </Label-round>
  </Template>
  <Template brand="Test" part="STAGGER" size="A4">
    <Label-rectangle id="0" width="90mm" height="30mm" round="2mm">
      <Markup-margin size="3mm"/>
      <Layout nx="1" ny="4" x0="10mm" y0="20mm" dx="0" dy="60mm"/>
      <Layout nx="1" ny="4" x0="110mm" y0="50mm" dx="0" dy="60mm"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>)";

// The name goes to db.find as it stands, so it must match a sheet in the database, and labels[n -
// 1] belongs to place n.
struct Expected {
  const char* sheet;
  // Every label's rectangle, in place order, from the template's numbers.
  std::vector<paper::Rect> labels;
};

std::vector<paper::Rect> grid(int nx, int ny, double x0, double y0, double dx, double dy, double w,
                              double h, double unit) {
  std::vector<paper::Rect> out;
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x)
      out.push_back({(x0 + x * dx) * unit, (y0 + y * dy) * unit, w * unit, h * unit});
  return out;
}

// The order here is the page order of the PDF: drawSheets draws one page an entry and the first
// test walks the same list, so both must take it from this function.
std::vector<Expected> expectedSheets() {
  std::vector<Expected> out;
  out.push_back({"Avery 5160", grid(3, 10, 0.15625, 0.5, 2.78125, 1, 2.625, 1, kPointsPerInch)});
  // These numbers are already in points, hence a unit of 1.
  out.push_back({"Avery L7160", grid(3, 7, 21.2, 43.9, 187.2, 108, 181.4, 108, 1)});
  out.push_back({"Avery 3274.2", grid(4, 5, 0.5, 0.75, 2, 2, 1.5, 1.5, kPointsPerInch)});
  // The two Layouts stagger: left at 20, 80, 140, 200 mm; right at 50,
  // 110, 170, 230 mm, so the rows alternate sides from the top.
  std::vector<paper::Rect> stagger;
  // Even i is the left column, odd i the right: i = 0 gives 10, 20 mm, i = 1 gives 110, 50 mm and
  // i = 7 gives 110, 230 mm.
  for (int i = 0; i < 8; ++i)
    stagger.push_back({(i % 2 == 0 ? 10 : 110) * kPointsPerMm, (20 + 30 * i) * kPointsPerMm,
                       90 * kPointsPerMm, 30 * kPointsPerMm});
  out.push_back({"Test STAGGER", stagger});
  return out;
}

// A page of each sheet: label n holds "Nr n" and two lines of an address.
std::string drawSheets(const SheetDatabase& db, const Adjustment& adjustment) {
  std::string bytes;
  // The sink appends and then yields true through the comma operator. It holds bytes by reference,
  // so bytes is declared before doc and outlives it.
  paper::PdfDocument doc([&](std::string_view b) { return bytes.append(b), true; });
  const paper::TextBlockStyle style{*paper::parseFont("DejaVu Sans 9")};
  for (const Expected& e : expectedSheets()) {
    // The lookup must succeed, since its pointer is followed unchecked; the callers add kSheets
    // first. The template is used after the lookup result is gone, so db has to stay alive and
    // unchanged.
    const SheetTemplate& sheet = *db.find(e.sheet).sheet;
    doc.beginPage(sheet.paper.widthPt, sheet.paper.heightPt, pageTransform(adjustment));
    for (int n = 1; n <= placesPerSheet(sheet); ++n) {
      doc.drawTextBlock(textRect(sheet, n),
                        {"Nr " + std::to_string(n), "Jürgen Æbelø", "Rue Séverine 4"}, style);
      drawOutline(doc, sheet, n);
    }
  }
  // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns a string.
  EXPECT_TRUE(doc.finish());
  return bytes;
}

// Calls sharing a directory overwrite the same file, which works because the words are read before
// the next call writes.
std::vector<support::PdfWord> wordsOf(const std::string& bytes, const support::TempDir& dir) {
  support::writeFile(dir / "sheets.pdf", bytes);
  return support::pdfWords(dir / "sheets.pdf");
}

TEST(LabelGeometry, EveryLabelsTextLiesInsideItsLabelInPlaceOrder) {
  SheetDatabase db = SheetDatabase::builtIn();
  db.addFile("sheets.xml", kSheets);
  support::TempDir dir;
  const std::vector<support::PdfWord> words = wordsOf(drawSheets(db, {}), dir);
  const std::vector<Expected> sheets = expectedSheets();

  // Runs on through all pages without a reset, so one missing or extra word shifts what later
  // labels read and shows up as wrong text.
  std::size_t at = 0;
  for (std::size_t page = 0; page < sheets.size(); ++page) {
    const Expected& e = sheets[page];
    SCOPED_TRACE(e.sheet);
    // Stops before a differing count could pair words with the wrong rectangles.
    ASSERT_EQ(placesPerSheet(*db.find(e.sheet).sheet), static_cast<int>(e.labels.size()));
    for (std::size_t n = 1; n <= e.labels.size(); ++n) {
      const paper::Rect& box = e.labels[n - 1];
      // Words run in reading order; each label's words come together,
      // in the order of the places, every one inside its label.
      std::string text;
      // Seven is the word count of a label's text: Nr, the number, two names and three words of
      // street. Changing the text in drawSheets means changing this too. The bound on at lets a
      // short list fail by its text instead of reading past the end.
      for (int k = 0; k < 7 && at < words.size(); ++k, ++at) {
        const support::PdfWord& w = words[at];
        EXPECT_EQ(w.page, static_cast<int>(page + 1));
        EXPECT_GE(w.xMin, box.x) << w.text << " of label " << n;
        EXPECT_GE(w.yMin, box.y) << w.text << " of label " << n;
        EXPECT_LE(w.xMax, box.x + box.width) << w.text << " of label " << n;
        EXPECT_LE(w.yMax, box.y + box.height) << w.text << " of label " << n;
        text += (k ? " " : "") + w.text;
      }
      EXPECT_EQ(text, "Nr " + std::to_string(n) + " Jürgen Æbelø Rue Séverine 4");
    }
  }
  // Words beyond the last label, such as any drawn outside the places, are caught here.
  EXPECT_EQ(at, words.size());
}

// The scale is taken about the page's top-left corner, so a word edge at 100 pt moves to 90 pt at
// 90 percent; scaling about the centre would fail.
TEST(LabelGeometry, AnOffsetMovesEveryBoxByItAndAScaleScalesFromTheCorner) {
  SheetDatabase db = SheetDatabase::builtIn();
  db.addFile("sheets.xml", kSheets);
  support::TempDir dir;
  const auto plain = wordsOf(drawSheets(db, {}), dir);
  const auto moved = wordsOf(drawSheets(db, {2.5, -1.5, 100}), dir);
  const auto scaled = wordsOf(drawSheets(db, {0, 0, 90}), dir);
  ASSERT_EQ(plain.size(), moved.size());
  ASSERT_EQ(plain.size(), scaled.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(plain[i].text);
    EXPECT_EQ(moved[i].text, plain[i].text);
    // Both xMin and xMax must shift by the same 2.5 mm, about 7.09 pt, so a change of width is
    // noticed too.
    EXPECT_NEAR(moved[i].xMin - plain[i].xMin, 2.5 * kPointsPerMm, 0.01);
    EXPECT_NEAR(moved[i].yMin - plain[i].yMin, -1.5 * kPointsPerMm, 0.01);
    EXPECT_NEAR(moved[i].xMax - plain[i].xMax, 2.5 * kPointsPerMm, 0.01);
    EXPECT_NEAR(scaled[i].xMin, plain[i].xMin * 0.9, 0.01);
    EXPECT_NEAR(scaled[i].yMax, plain[i].yMax * 0.9, 0.01);
  }
}

TEST(LabelGeometry, EveryFontIsEmbeddedAsASubset) {
  SheetDatabase db = SheetDatabase::builtIn();
  db.addFile("sheets.xml", kSheets);
  support::TempDir dir;
  support::writeFile(dir / "sheets.pdf", drawSheets(db, {}));
  const auto fonts = support::pdfFonts(dir / "sheets.pdf");
  // Without this an empty font list would pass the loop below unchecked.
  ASSERT_FALSE(fonts.empty());
  for (const auto& row : fonts) {
    ASSERT_GE(row.size(), 6U);
    // Counted from the end, because a font type such as CID TrueType takes two words and shifts
    // the front columns. pdffonts ends a row with emb, sub, uni and an object ID of two numbers,
    // so these two are emb and sub.
    EXPECT_EQ(row[row.size() - 5], "yes") << row[0];
    EXPECT_EQ(row[row.size() - 4], "yes") << row[0];
  }
}

}  // namespace
}  // namespace vestrope::labels
