#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "paper/font.h"
#include "paper/paper_size.h"
#include "paper/pdf_document.h"
#include "platform/os/print_job.h"

// A printer listing set as PDF pages, for a printer that takes PDF rather
// than the control strings of a printer set-up: the listing's lines in a
// monospaced font, page by page as the listing breaks them, each page
// sent on as soon as it ends.
namespace vestrope::paper {

// The margin left blank on every side of a listing's page: inside what
// any office printer can print.
inline constexpr double kListingMarginPt = 36;
// No listing is set smaller than this; a line still too wide is cut at
// the right margin, and a page with more lines than fit goes on over.
inline constexpr double kListingMinimumPt = 4;

struct ListingLayout {
  PaperSize paper = a4();
  // The lines the listing puts on a page and its widest line; the font
  // is set smaller than its own size only so that these fit.
  platform::PageShape shape;
  FontSpec font{std::string(kDefaultMonoFont), "DejaVu Sans Mono", 10};
  std::string title;
};

// The paper of a listing: the queue's default (a PWG media name, as its
// media-default gives it) when it is a size this layer knows, else the
// locale's.
PaperSize listingPaper(std::string_view mediaDefault);

// Sets the listing into a PDF written into `sink`. Text is the listing's
// bytes in code page 437, each shown as its glyph (box drawing, accented
// letters; control bytes as the screen shows them), except a form feed,
// which ends the page, a line feed, which ends the line, and a carriage
// return, which is left out. A line is never wrapped: what passes the
// right margin is cut. A page begins with its first line, so no page is
// ever empty.
class ListingPages {
 public:
  ListingPages(PdfSink sink, const ListingLayout& layout);
  ListingPages(const ListingPages&) = delete;
  ListingPages& operator=(const ListingPages&) = delete;

  void text(std::string_view bytes);
  // Ends the line being set (a blank one when it had no text).
  void endLine();
  // Ends the page; nothing when no line was set on it.
  void endPage();
  // Ends a page that has no room for another line, before the line's
  // text is set (a page with more lines than fit goes on over).
  void makeRoom();
  // Ends the last page and the document. A listing that set no page
  // leaves the document unfinished: nothing at all may reach a printer.
  bool finish();

  int pages() const { return document_.pages(); }
  bool failed() const { return document_.failed(); }
  double fontSizePt() const { return font_.sizePt; }
  // How many characters a line and how many lines a page holds.
  int columns() const { return columns_; }
  int linesPerPage() const { return lines_; }

 private:
  void endPageOnly();

  PdfDocument document_;
  ListingLayout layout_;
  FontSpec font_;
  double lineHeightPt_ = 0;
  int columns_ = 0;
  int lines_ = 0;
  // The line being set, in UTF-8, and its characters so far.
  std::string line_;
  int lineLength_ = 0;
  bool lineOpen_ = false;
  bool pageOpen_ = false;
  int linesOnPage_ = 0;
};

// A print job that sets a listing as PDF pages into `out`, the job on the
// queue that takes the PDF (a job of document format application/pdf).
// A piece's printer strings are left out: they are commands for another
// kind of printer. Each page goes to `out` at the write after the one that
// ended it (or the one that ends it, for a page break), before anything
// of that write is set: a write that fails has set nothing, and its retry
// sends what is held first. A listing that set no page is cancelled, as a
// raw job that got no byte is.
class ListingPdfJob final : public platform::PrintJob {
 public:
  ListingPdfJob(std::unique_ptr<platform::PrintJob> out, const ListingLayout& layout);
  ~ListingPdfJob() override;

  // Text of the listing (see ListingPages::text).
  bool write(std::string_view bytes) override;
  bool writePiece(std::string_view bytes, const platform::ListingPiece& piece) override;
  // The document is finished, so the pages drawn so far are printed.
  bool finish() override;
  int lastErrno() const override { return errno_; }

  const ListingPages& pages() const { return pages_; }

 private:
  bool sendHeld();

  std::unique_ptr<platform::PrintJob> out_;
  std::string held_;
  ListingPages pages_;
  bool finished_ = false;
  bool finishedOk_ = false;
  int errno_ = 0;
};

}  // namespace vestrope::paper
