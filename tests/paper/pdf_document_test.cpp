/*
 * Draws small documents, collects the bytes they send to a sink, and reads the finished PDF back
 * with poppler's tools to see what a reader would find. The sink returns whether it took the
 * bytes; a refusal turns up later, in finish() and failed(). Bytes must be read back after
 * finish(), since fonts and trailer are written there. What was shrunk, cut or left out is
 * reported by drawTextBlock as indexes into the lines given.
 */
#include "paper/pdf_document.h"

#include <gtest/gtest.h>

#include <string>

#include "support/pdf_text.h"
#include "support/test_files.h"

namespace vestrope::paper {
namespace {

// Dereferenced unchecked at static initialisation, so the description must stay one that parseFont
// accepts.
const FontSpec kFont = *parseFont("DejaVu Sans 10");

// A document written into a string, then into a file for poppler.
struct Written {
  std::string bytes;
  support::TempDir dir;
  // Writes the bytes gathered so far at each call, so call it once the document is finished.
  std::filesystem::path file() {
    support::writeFile(dir / "out.pdf", bytes);
    return dir / "out.pdf";
  }
};

bool inside(const support::PdfWord& w, const Rect& box) {
  const double slack = 0.05;  // pdftotext's rounding
  return w.xMin >= box.x - slack && w.yMin >= box.y - slack &&
         w.xMax <= box.x + box.width + slack && w.yMax <= box.y + box.height + slack;
}

TEST(PdfDocument, PagesGoToTheSinkAsTheyAreDrawn) {
  Written out;
  std::size_t afterThirdPage = 0;
  {
    // The comma expression appends, then returns true for success. The lambda holds a reference to
    // out, which therefore has to outlive doc.
    PdfDocument doc([&](std::string_view b) { return out.bytes.append(b), true; });
    for (int page = 1; page <= 3; ++page) {
      // Beginning a page ends the one before, so endPage() is needed just for the last, to measure
      // the output before finish().
      doc.beginPage(400, 300);
      doc.drawText(20, 20, "Page " + std::to_string(page), kFont);
    }
    doc.endPage();
    afterThirdPage = out.bytes.size();
    EXPECT_TRUE(doc.finish());
    EXPECT_EQ(doc.pages(), 3);
  }
  EXPECT_GT(afterThirdPage, 0U);
  EXPECT_LT(afterThirdPage, out.bytes.size());  // the fonts and trailer come at the end
  EXPECT_EQ(out.bytes.substr(0, 5), "%PDF-");
  // pdftotext ends a page with a form feed, so this also proves three pages in order.
  EXPECT_EQ(support::pdfText(out.file()), "Page 1\n\n\fPage 2\n\n\fPage 3\n\n\f");
}

TEST(PdfDocument, LinesTooWideAreSetSmallerThenCutAndTooManyAreLeftOut) {
  Written out;
  // This box spans x 50 to 200 and the other 250 to 400, so a word's place tells which block drew
  // it.
  const Rect box{50, 40, 150, 60};
  TextBlockResult fitted;
  TextBlockResult crowded;
  const Rect tall{250, 40, 150, 30};
  {
    PdfDocument doc([&](std::string_view b) { return out.bytes.append(b), true; });
    doc.beginPage(500, 200);
    // The three lines are one that fits at 10 pt, one that fits when smaller, and one too wide
    // even at the minimum size.
    fitted = doc.drawTextBlock(box,
                               {"Short line", "A line that is a little too wide for it",
                                "A line very much too wide for this box, even at six points"},
                               {kFont});
    crowded = doc.drawTextBlock(tall, {"One", "Two", "Three", "Four", "Five", "Six"},
                                {kFont, kMinimumFontPt, VerticalAlign::Top});
    ASSERT_TRUE(doc.finish());
  }
  // A cut line was made smaller first, so index 2 is in both lists.
  EXPECT_EQ(fitted.smaller, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(fitted.cut, (std::vector<std::size_t>{2}));
  // Six lines in 30 pt: the block goes down to 6 pt (about 7 pt a line),
  // and what still has no room is left out.
  EXPECT_TRUE(crowded.cut.empty());
  // At about 7 pt a line, four lines take 28 of the 30 pt and a fifth would need 35. Lines left
  // out don't count as smaller.
  EXPECT_EQ(crowded.leftOut, (std::vector<std::size_t>{4, 5}));
  EXPECT_EQ(crowded.smaller.size(), 4U);

  const auto words = support::pdfWords(out.file());
  std::string left;
  std::string right;
  for (const support::PdfWord& w : words) {
    const bool inBox = inside(w, box);
    EXPECT_TRUE(inBox || inside(w, tall)) << w.text << " at " << w.xMin << "," << w.yMin;
    (inBox ? left : right) += w.text + " ";
  }
  // These 51 characters are the first two lines whole: shrinking lost no words.
  EXPECT_EQ(left.substr(0, 51), "Short line A line that is a little too wide for it ");
  EXPECT_NE(left.find("\u2026"), std::string::npos) << left;  // the ellipsis
  EXPECT_EQ(right, "One Two Three Four ");
}

// A line set before is drawn as it was, in its own size, also after the
// document has let go of the lines it keeps laid out (a few thousand).
TEST(PdfDocument, ALineSetAgainIsDrawnAsAtFirst) {
  Written out;
  const Rect roomy{20, 20, 200, 60};
  const Rect crowded{20, 100, 200, 30};
  const std::vector<std::string> address = {"Essex", "USA"};
  // Shares its first two lines with the roomy block, so the same text is needed in two sizes on
  // one page; a kept layout found by text alone would come out wrong.
  const std::vector<std::string> longer = {"Essex", "USA", "Three", "Four"};
  {
    PdfDocument doc([&](std::string_view b) { return out.bytes.append(b), true; });
    // Round 0 draws the blocks on page 1 and 5000 different lines on page 2, enough to push out
    // the kept ones. Round 1 draws the blocks again on page 3 and leaves page 4 empty.
    for (int round = 0; round < 2; ++round) {
      doc.beginPage(300, 200);
      doc.drawTextBlock(roomy, address, {kFont});
      EXPECT_EQ(doc.drawTextBlock(crowded, longer, {kFont}).smaller.size(), longer.size());
      doc.beginPage(300, 200);
      for (int n = 0; n < 5000 && round == 0; ++n)
        doc.drawText(n % 10 * 30, n / 10 % 50 * 4, "L" + std::to_string(n), kFont);
    }
    ASSERT_TRUE(doc.finish());
  }
  std::vector<support::PdfWord> first;
  std::vector<support::PdfWord> again;
  for (const support::PdfWord& w : support::pdfWords(out.file())) {
    if (w.page == 1) first.push_back(w);
    if (w.page == 3) again.push_back(w);
  }
  // One word a line gives 2 + 4 words, so index 2 is the first word of the crowded block.
  ASSERT_EQ(first.size(), address.size() + longer.size());
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].text, first[i].text);
    EXPECT_EQ(again[i].xMin, first[i].xMin) << first[i].text;
    EXPECT_EQ(again[i].yMin, first[i].yMin) << first[i].text;
    EXPECT_EQ(again[i].xMax, first[i].xMax) << first[i].text;
  }
  // "Essex" in the crowded block is set smaller than in the roomy one.
  EXPECT_EQ(first[2].text, "Essex");
  EXPECT_LT(first[2].xMax - first[2].xMin, first[0].xMax - first[0].xMin);
}

TEST(PdfDocument, TextReadsBackWithItsLettersAndNoControlCharacters) {
  Written out;
  {
    PdfDocument doc([&](std::string_view b) { return out.bytes.append(b), true; });
    doc.beginPage(300, 200);
    // The literal is split after \xff because the b that follows would otherwise be read as
    // another hex digit.
    doc.drawTextBlock({20, 20, 260, 160},
                      {"Jürgen Müller", "Ærø, Séverine \x01\x1b[2J\x7f",
                       "a\xff"
                       "b <&>"},
                      {kFont});
    ASSERT_TRUE(doc.finish());
  }
  EXPECT_EQ(support::pdfText(out.file()), "Jürgen Müller\nÆrø, Séverine [2J\na\uFFFDb <&>\n\n\f");
  // Every font embedded, as a subset.
  const auto fonts = support::pdfFonts(out.file());
  ASSERT_FALSE(fonts.empty());
  for (const auto& row : fonts) {
    ASSERT_GE(row.size(), 6U);
    // Counted from the end of the row, as a font type such as "CID TrueType" has a blank in it and
    // shifts the columns after it.
    EXPECT_EQ(row[row.size() - 5], "yes") << row[0] << " embedded";
    EXPECT_EQ(row[row.size() - 4], "yes") << row[0] << " subset";
    // A subset's name starts with six letters and a plus sign, which puts the plus at index 6.
    EXPECT_EQ(row[0].find('+'), 6U) << row[0];
    EXPECT_NE(row[0].find("DejaVuSans"), std::string::npos) << row[0];
  }
}

TEST(PdfDocument, ASinkThatFailsMakesTheDocumentFail) {
  int writes = 0;
  // Takes the first write and refuses from the second on.
  PdfDocument doc([&](std::string_view) { return ++writes < 2; });
  for (int page = 0; page < 5; ++page) {
    doc.beginPage(300, 200);
    doc.drawText(10, 10, "text", kFont);
  }
  EXPECT_FALSE(doc.finish());
  EXPECT_TRUE(doc.failed());
  EXPECT_FALSE(doc.errorText().empty());
  // The failure sticks: finishing again doesn't turn it into success.
  EXPECT_FALSE(doc.finish());
}

TEST(PdfDocument, PrintableTextDropsControlsAndMarksBadBytes) {
  // Controls vanish without a blank in their place, while a bad sequence gets one mark a byte: the
  // three bytes of the surrogate give three.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"tab\there", "tabhere"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"\xc2\x85next", "next"},                // C1 NEL
      {"\xc0\xaf", "\uFFFD\uFFFD"},            // overlong
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"cut\xe2\x82", "cut\uFFFD\uFFFD"},      // cut short
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(printableText(in), want);
}

}  // namespace
}  // namespace vestrope::paper
