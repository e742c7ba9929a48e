/*
 * Checks that a printer listing, sent piece by piece, comes out as a PDF with the same lines on
 * the same pages. The Listing helper builds the pieces a listing would send, ListingPdfJob sets
 * them on pages, and CapturedJob stands in for the print queue and keeps the bytes. The bytes are
 * then read back with pdftotext and pdfinfo, so the tests judge the finished document. Both tools
 * must be installed where the tests run.
 */
#include "paper/listing_pages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/pdf_text.h"
#include "support/test_files.h"

namespace vestrope::paper {
namespace {

using platform::ListingPiece;

// The job on the queue, as the PDF job sees it.
struct CapturedJob final : platform::PrintJob {
  // One entry for each accepted write, so the tests can see when a page went out as well as what
  // it held.
  std::vector<std::string> writes;
  bool finished = false;
  bool failing = false;
  bool write(std::string_view bytes) override {
    // A refused write stores nothing, so the bytes kept are exactly those the queue accepted.
    // Tests switch failing on and off in the middle of a job.
    if (failing) return false;
    writes.emplace_back(bytes);
    return true;
  }
  bool finish() override {
    finished = true;
    return !failing;
  }
  int lastErrno() const override { return failing ? EPIPE : 0; }
  std::string all() const {
    std::string out;
    for (const std::string& w : writes) out += w;
    return out;
  }
};

// Each page's lines as `pdftotext -layout` reads them, blanks at their
// ends and blank lines at the page's ends left out.
std::vector<std::vector<std::string>> pagesOf(const std::string& pdf) {
  support::TempDir dir;
  support::writeFile(dir / "out.pdf", pdf);
  const std::string text =
      support::commandOutput("pdftotext -layout -enc UTF-8 '" + (dir / "out.pdf").string() + "' -");
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  auto endLine = [&] {
    // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    pages.back().push_back(line);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      endLine();
    } else if (c == '\f') {
      if (!line.empty()) endLine();
      // pdftotext ends each page with a form feed, so the last one opens a page that stays empty.
      // The loop at the end drops it; an empty page between others is kept and would show in a
      // comparison.
      pages.emplace_back();
    } else {
      line += c;
    }
  }
  if (!line.empty()) endLine();
  for (auto& page : pages) {
    while (!page.empty() && page.back().empty()) page.pop_back();
    while (!page.empty() && page.front().empty()) page.erase(page.begin());
  }
  while (!pages.empty() && pages.back().empty()) pages.pop_back();
  return pages;
}

// Sends a printer listing's pieces as the listing makes them: the start
// strings, lines with their end string, and the page breaks.
struct Listing {
  // Only a reference: the job must outlive the Listing.
  ListingPdfJob& job;
  std::string lineEnd = "\r\n";
  std::string newPage = "\f";
  bool start(const std::string& strings) { return job.writePiece(strings, ListingPiece{}); }
  bool line(const std::string& text, bool pageBreak = false) {
    std::string bytes = pageBreak ? newPage + lineEnd : "";
    // The first two numbers mark where the text starts and ends within the bytes; what lies
    // outside is control strings. They are taken before the text is appended. With the default
    // strings, "three" after a page break follows three bytes and gives 3 and 8.
    ListingPiece piece{bytes.size(), bytes.size() + text.size(), pageBreak, true};
    bytes += text + lineEnd;
    return job.writePiece(bytes, piece);
  }
  // A page break with an empty text range and no line, as at the end of a listing.
  bool end() { return job.writePiece(newPage, ListingPiece{0, 0, true, false}); }
};

ListingLayout layout(int lines, int width, PaperSize paper = a4()) {
  ListingLayout l;
  l.paper = std::move(paper);
  l.shape = {lines, width};
  l.title = "MailMerge listing MAILMRG.TXT";
  return l;
}

std::filesystem::path written(const support::TempDir& dir, const std::string& pdf) {
  support::writeFile(dir / "out.pdf", pdf);
  // The file lives in the caller's directory, so dir has to stay alive for as long as the path is
  // used.
  return dir / "out.pdf";
}

TEST(ListingPdfJob, LinesGoOnPagesAsTheListingBreaksThemWithoutItsControlStrings) {
  auto captured = std::make_unique<CapturedJob>();
  // Taken before the move, because captured is null afterwards. The job then owns the object, so
  // the reference is good while the job lives.
  CapturedJob& out = *captured;
  ListingPdfJob job(std::move(captured), layout(3, 20));
  // The literals are split because a hex escape takes in all hex digits that follow: "\x1bE" would
  // be read as one number, not as ESC and the letter E.
  Listing listing{job,
                  "\x1b"
                  "E\r\n",
                  "\f\x1b"
                  "&l0O"};
  ASSERT_TRUE(listing.start("\x1b@\x1b(s12H\r\n"));
  ASSERT_TRUE(listing.line("  ONE     padded    "));
  ASSERT_TRUE(listing.line(""));
  ASSERT_TRUE(listing.line("  THREE"));
  EXPECT_TRUE(out.writes.empty()) << "nothing goes out before a page ends";
  ASSERT_TRUE(listing.line("  FOUR", true));
  // The three lines filled page 1, but only the break in front of FOUR sends it.
  EXPECT_EQ(out.writes.size(), 1U) << "the first page goes out as the second begins";
  EXPECT_EQ(out.all().substr(0, 5), "%PDF-");
  // A form feed in the text starts a page of its own.
  ASSERT_TRUE(listing.line("  FIVE\fSIX"));
  ASSERT_TRUE(listing.end());
  ASSERT_TRUE(job.finish());
  EXPECT_TRUE(out.finished);

  // pdftotext -layout leaves out the blank margin all lines of a page share.
  const std::vector<std::vector<std::string>> expected = {
      {"ONE     padded", "", "THREE"}, {"FOUR", "FIVE"}, {"SIX"}};
  EXPECT_EQ(pagesOf(out.all()), expected);
  support::TempDir dir;
  const std::string text = support::pdfText(written(dir, out.all()));
  for (const char* control : {"\x1b", "@", "(s12H", "&l0O", "\xe2\x86\x90" /* ESC's glyph */})
    EXPECT_EQ(text.find(control), std::string::npos) << control;
}

TEST(ListingPdfJob, CodePage437IsSetAsItsGlyphsAndALongLineIsCutNotWrapped) {
  auto captured = std::make_unique<CapturedJob>();
  CapturedJob& out = *captured;
  // 300 characters cannot fit at the smallest size: the line is cut.
  ListingPdfJob job(std::move(captured), layout(59, 300));
  Listing listing{job};
  const int columns = job.pages().columns();
  ASSERT_LT(columns, 300);
  EXPECT_EQ(job.pages().fontSizePt(), kListingMinimumPt);
  ASSERT_TRUE(
      listing.line("\xC9\xCD\xBB Ren\x82 M\x81ller \xB0\xB1\xDB \x9C"
                   "5 \xE1"));
  std::string wide(300, 'x');
  wide.replace(0, 5, "START");
  // END lies on the last three columns that fit. If it is read back complete with nothing after
  // it, the cut is exactly at the page's width.
  wide.replace(static_cast<std::size_t>(columns) - 3, 3, "END");
  ASSERT_TRUE(listing.line(wide));
  // Would not come straight after the cut line if the rest had been wrapped.
  ASSERT_TRUE(listing.line("next"));
  ASSERT_TRUE(job.finish());

  const auto pages = pagesOf(out.all());
  ASSERT_EQ(pages.size(), 1U);
  const std::vector<std::string> expected = {
      "\u2554\u2550\u2557 Ren\u00e9 M\u00fcller \u2591\u2592\u2588 \u00a35 \u00df",
      wide.substr(0, static_cast<std::size_t>(columns)), "next"};
  EXPECT_EQ(pages[0], expected);
}

TEST(ListingPdfJob, TheFontIsSetSmallerOnlyForTheListingsPageToFit) {
  struct Case {
    int lines;
    int width;
    PaperSize paper;
    bool ownSize;
  };
  // ownSize tells whether the font keeps its full 10 points. 132 characters across or 120 lines
  // down force it smaller, while a tiny page of 1 by 10 does not make it larger.
  const Case cases[] = {
      {59, 80, a4(), true},        // forms of 66 lines, 80 characters
      {59, 80, letter(), true},    // the same on Letter
      {59, 132, a4(), false},      // wide forms
      {120, 80, letter(), false},  // long forms
      {1, 10, a4(), true},         // never larger than the font's own size
  };
  for (const Case& c : cases) {
    CapturedJob out;
    // No line is sent here: the size, columns and lines are already settled by the layout.
    ListingPages pages([](std::string_view) { return true; }, layout(c.lines, c.width, c.paper));
    SCOPED_TRACE(std::to_string(c.lines) + " x " + std::to_string(c.width) + " " + c.paper.name);
    EXPECT_EQ(pages.fontSizePt() == 10, c.ownSize) << pages.fontSizePt();
    EXPECT_GE(pages.columns(), c.width);
    EXPECT_GE(pages.linesPerPage(), c.lines);
    EXPECT_LE(pages.fontSizePt(), 10);
  }

  // The page is the paper's, the text inside its margins.
  auto captured = std::make_unique<CapturedJob>();
  CapturedJob& out = *captured;
  ListingPdfJob job(std::move(captured), layout(59, 132, letter()));
  Listing listing{job};
  // A row of W without blanks is read as one word, so the 59 lines give 59 words, each with a box
  // whose edges can be measured.
  for (int i = 0; i < 59; ++i) ASSERT_TRUE(listing.line(std::string(132, 'W')));
  ASSERT_TRUE(job.finish());
  support::TempDir dir;
  const auto file = written(dir, out.all());
  EXPECT_NE(support::commandOutput("pdfinfo '" + file.string() + "'").find("612 x 792 pts"),
            std::string::npos);
  const auto words = support::pdfWords(file);
  ASSERT_EQ(words.size(), 59U);
  for (const auto& w : words) {
    EXPECT_EQ(w.page, 1);
    // Half a point of tolerance on each edge; 612 by 792 points is Letter.
    EXPECT_GE(w.xMin, kListingMarginPt - 0.5);
    EXPECT_LE(w.xMax, 612 - kListingMarginPt + 0.5);
    EXPECT_LE(w.yMax, 792 - kListingMarginPt + 0.5);
  }
}

TEST(ListingPdfJob, APageWithMoreLinesThanFitGoesOnOverNoLineLost) {
  auto captured = std::make_unique<CapturedJob>();
  CapturedJob& out = *captured;
  ListingPdfJob job(std::move(captured), layout(400, 80));
  Listing listing{job};
  // 400 lines are asked for, but the font has a smallest size, so fewer fit. Fewer than 200 must
  // fit, or the 200 lines sent below would not overflow the page.
  const int fit = job.pages().linesPerPage();
  ASSERT_LT(fit, 200);
  std::vector<std::string> sent;
  for (int i = 0; i < 200; ++i) {
    sent.push_back("line " + std::to_string(i));
    ASSERT_TRUE(listing.line(sent.back()));
  }
  ASSERT_TRUE(job.finish());
  const auto pages = pagesOf(out.all());
  ASSERT_EQ(pages.size(), 2U);
  EXPECT_EQ(pages[0].size(), static_cast<std::size_t>(fit));
  // Joined again, the two pages must give the lines sent, in order, with none lost or doubled
  // where the page was broken.
  std::vector<std::string> got = pages[0];
  got.insert(got.end(), pages[1].begin(), pages[1].end());
  EXPECT_EQ(got, sent);
}

TEST(ListingPdfJob, AListingThatSetNoPageSendsNothingAndTheJobIsCancelled) {
  auto captured = std::make_unique<CapturedJob>();
  CapturedJob& out = *captured;
  {
    ListingPdfJob job(std::move(captured), layout(59, 80));
    Listing listing{job};
    // Control strings and a closing page break hold no line, so no page is begun. The queue's job
    // is still finished, with nothing written to it.
    ASSERT_TRUE(listing.start("\x1b@\r\n"));
    ASSERT_TRUE(listing.end());
    EXPECT_TRUE(job.finish());
    EXPECT_EQ(job.pages().pages(), 0);
    // Read inside the block, because the captured job goes away together with the job that owns
    // it.
    EXPECT_TRUE(out.finished);
    EXPECT_TRUE(out.writes.empty());
  }
}

TEST(ListingPdfJob, AJobThatFailsShowsAtThePageItWasSentAndNothingIsSetTwice) {
  auto captured = std::make_unique<CapturedJob>();
  CapturedJob& out = *captured;
  ListingPdfJob job(std::move(captured), layout(2, 20));
  Listing listing{job};
  ASSERT_TRUE(listing.line("one"));
  ASSERT_TRUE(listing.line("two"));
  out.failing = true;
  // The line is set on page 2 once page 1 is out; page 1 does not go.
  EXPECT_FALSE(listing.line("three", true));
  // The queue's own error number is passed through, so the caller can tell why the write failed.
  EXPECT_EQ(job.lastErrno(), EPIPE);
  // The same piece is sent again while the queue still refuses. Neither its line nor its page
  // break may be taken a second time.
  EXPECT_FALSE(listing.line("three", true));
  // The scheduler takes the job again: what is held goes first, and the
  // retried line is on its page once.
  out.failing = false;
  ASSERT_TRUE(listing.line("three", true));
  ASSERT_TRUE(listing.end());
  ASSERT_TRUE(job.finish());
  // A line set twice would give page 2 two entries, and a break taken twice could leave an empty
  // page before it, which pagesOf keeps.
  const std::vector<std::vector<std::string>> expected = {{"one", "two"}, {"three"}};
  EXPECT_EQ(pagesOf(out.all()), expected);
}

TEST(ListingPaper, TheQueuesDefaultPaperElseTheLocales) {
  // The argument is the queue's media name, and the result carries the short name of the paper.
  EXPECT_EQ(listingPaper("iso_a4_210x297mm").name, "A4");
  EXPECT_EQ(listingPaper("na_letter_8.5x11in").name, "Letter");
  // The tests run in the C locale, whose paper is A4.
  EXPECT_EQ(listingPaper("").name, "A4");
  // A media name that is not known falls back in the same way as an empty one.
  EXPECT_EQ(listingPaper("om_weird_1x1mm").name, "A4");
}

}  // namespace
}  // namespace vestrope::paper
