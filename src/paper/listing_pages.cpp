#include "paper/listing_pages.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include "platform/machine/cp437.h"

namespace vestrope::paper {

namespace {

// A listing that names no shape is paged as the usual forms are, 60 lines
// of 80 characters.
constexpr int kDefaultLines = 60;
constexpr int kDefaultWidth = 80;
// Enough characters to measure a monospaced advance without rounding.
constexpr std::string_view kMeasure = "0000000000";

}  // namespace

PaperSize listingPaper(std::string_view mediaDefault) {
  if (std::optional<PaperSize> known = findPaper(mediaDefault)) return *known;
  return localePaper();
}

ListingPages::ListingPages(PdfSink sink, const ListingLayout& layout)
    : document_(std::move(sink), DocumentInfo{layout.title}), layout_(layout), font_(layout.font) {
  const int wanted = layout.shape.linesPerPage > 0 ? layout.shape.linesPerPage : kDefaultLines;
  const int width = layout.shape.lineWidth > 0 ? layout.shape.lineWidth : kDefaultWidth;
  const double roomWidth = std::max(1.0, layout.paper.widthPt - 2 * kListingMarginPt);
  const double roomHeight = std::max(1.0, layout.paper.heightPt - 2 * kListingMarginPt);

  // Width and line height grow in proportion to the size: measured once
  // at the font's own size, the size that fits follows.
  const double own = font_.sizePt;
  const Rect measured = document_.measureText(kMeasure, font_);
  const double advance = measured.width / static_cast<double>(kMeasure.size());
  double size = own;
  if (advance > 0) size = std::min(size, own * roomWidth / (advance * width));
  if (measured.height > 0) size = std::min(size, own * roomHeight / (measured.height * wanted));
  size = std::max(size, std::min(own, kListingMinimumPt));
  font_.sizePt = size;
  // A small part of a point spare, so that rounding never costs the
  // last character or line.
  const double scale = size / own;
  lineHeightPt_ = measured.height * scale;
  columns_ =
      advance > 0 ? static_cast<int>(std::floor(roomWidth / (advance * scale) + 1e-3)) : width;
  lines_ =
      lineHeightPt_ > 0 ? static_cast<int>(std::floor(roomHeight / lineHeightPt_ + 1e-3)) : wanted;
  columns_ = std::max(columns_, 1);
  lines_ = std::max(lines_, 1);
}

void ListingPages::text(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\f') {
      endPage();
      continue;
    }
    if (byte == '\n') {
      endLine();
      continue;
    }
    if (byte == '\r') continue;
    lineOpen_ = true;
    // Cut at the right margin, never wrapped: the columns stay.
    if (lineLength_ >= columns_) continue;
    line_.append(platform::shownUtf8(byte));
    ++lineLength_;
  }
}

void ListingPages::makeRoom() {
  if (pageOpen_ && linesOnPage_ >= lines_ && !lineOpen_) endPage();
}

void ListingPages::endLine() {
  if (pageOpen_ && linesOnPage_ >= lines_) endPageOnly();
  if (!pageOpen_) {
    document_.beginPage(layout_.paper.widthPt, layout_.paper.heightPt);
    pageOpen_ = true;
    linesOnPage_ = 0;
  }
  // The blanks a listing pads its lines with print as nothing.
  const std::size_t end = line_.find_last_not_of(' ');
  if (end != std::string::npos) {
    line_.resize(end + 1);
    document_.drawText(kListingMarginPt, kListingMarginPt + lineHeightPt_ * linesOnPage_, line_,
                       font_);
  }
  ++linesOnPage_;
  line_.clear();
  lineLength_ = 0;
  lineOpen_ = false;
}

void ListingPages::endPage() {
  if (lineOpen_) endLine();
  endPageOnly();
}

void ListingPages::endPageOnly() {
  if (!pageOpen_) return;
  document_.endPage();
  pageOpen_ = false;
}

bool ListingPages::finish() {
  endPage();
  if (document_.pages() == 0) return !document_.failed();
  return document_.finish();
}

ListingPdfJob::ListingPdfJob(std::unique_ptr<platform::PrintJob> out, const ListingLayout& layout)
    : out_(std::move(out)),
      pages_(
          [this](std::string_view bytes) {
            held_.append(bytes);
            return true;
          },
          layout) {}

ListingPdfJob::~ListingPdfJob() { finish(); }

bool ListingPdfJob::sendHeld() {
  if (held_.empty()) return true;
  if (!out_->write(held_)) {
    errno_ = out_->lastErrno() != 0 ? out_->lastErrno() : EIO;
    return false;
  }
  held_.clear();
  return true;
}

bool ListingPdfJob::write(std::string_view bytes) {
  if (finished_) {
    errno_ = EBADF;
    return false;
  }
  // A page that ended goes out at the next write, so that a write which
  // fails has set nothing: the retry sets it once.
  if (!sendHeld()) return false;
  pages_.text(bytes);
  return true;
}

bool ListingPdfJob::writePiece(std::string_view bytes, const platform::ListingPiece& piece) {
  if (finished_) {
    errno_ = EBADF;
    return false;
  }
  // The pages this piece ends go out before it is set: a piece whose
  // write failed is set only when it is sent again, never twice.
  if (piece.newPage) pages_.endPage();
  if (piece.lineEnd) pages_.makeRoom();
  if (!sendHeld()) return false;
  const std::size_t from = std::min(piece.textFrom, bytes.size());
  const std::size_t to = std::clamp(piece.textTo, from, bytes.size());
  pages_.text(bytes.substr(from, to - from));
  if (piece.lineEnd) pages_.endLine();
  return true;
}

bool ListingPdfJob::finish() {
  if (finished_) return finishedOk_;
  finished_ = true;
  // A document with no page is never sent: the job got no byte and is
  // cancelled.
  const bool drawn = pages_.finish();
  if (pages_.pages() == 0) held_.clear();
  const bool sent = drawn && sendHeld();
  if (!drawn && errno_ == 0) errno_ = EIO;
  // The job is closed either way: what reached it is printed.
  const bool closed = out_->finish();
  if (!closed && errno_ == 0) errno_ = out_->lastErrno() != 0 ? out_->lastErrno() : EIO;
  finishedOk_ = sent && closed;
  return finishedOk_;
}

}  // namespace vestrope::paper
