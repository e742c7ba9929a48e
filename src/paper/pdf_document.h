#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "paper/font.h"

// Pages of placed text drawn into a PDF document (cairo and Pango stay
// inside this layer). The document is written page by page into a sink
// as it is drawn, so a long run holds no more than the page at hand; the
// fonts used are embedded, subset, when the document is finished.
//
// Coordinates are PostScript points from the page's top-left corner, y
// downwards, as label sheets are measured. Text is UTF-8; bytes that are
// not UTF-8 are drawn as U+FFFD and control characters are left out, so
// that nothing reaches the page as a control character.
namespace vestrope::paper {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Applied to everything drawn on a page, to correct a printer that feeds
// askew or scales: a point (x, y) lands at (x * scale + dxPt, y * scale +
// dyPt). The page itself keeps its size.
struct Transform {
  double dxPt = 0;
  double dyPt = 0;
  double scale = 1;
};

enum class VerticalAlign { Centre, Top };

// What of a block's box the text may use: all of it, or the ellipse
// inside it (a round or elliptical label).
enum class TextArea { Rectangle, Ellipse };

struct TextBlockStyle {
  FontSpec font;
  // A block too large for its area is set smaller, down to this size;
  // only then are lines cut with an ellipsis or left out.
  double minimumPt = kMinimumFontPt;
  VerticalAlign align = VerticalAlign::Centre;
  TextArea area = TextArea::Rectangle;
};

struct TextBlockResult {
  // The lines (by their index) cut with an ellipsis: too wide even at the
  // smallest size.
  std::vector<std::size_t> cut;
  // The lines left out: no room below for them even at the smallest size.
  std::vector<std::size_t> leftOut;
  // The lines set smaller than the style's size.
  std::vector<std::size_t> smaller;
  // The size of the smallest line drawn, and the block's own size (its
  // line pitch's), in points.
  double smallestPt = 0;
  double blockPt = 0;
};

// Takes the document's bytes as they are produced; false when they could
// not be taken (the document is then given up and finish() says so).
using PdfSink = std::function<bool(std::string_view bytes)>;

struct DocumentInfo {
  std::string title;
  std::string creator = "vestrope";
};

class PdfDocument {
 public:
  explicit PdfDocument(PdfSink sink, const DocumentInfo& info = {});
  // Finishes a document that was not finished.
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Starts a page of its own size (labels sheets and envelopes in one
  // document may differ); an open page is ended first.
  void beginPage(double widthPt, double heightPt, const Transform& transform = {});
  // Sends the open page to the sink; nothing when no page is open.
  void endPage();

  // Sets `lines` one below the other inside `box`, left-aligned, at the
  // largest size, not above the style's and not below its minimum, at
  // which they all fit the area, measured with the line pitch they are
  // drawn at. In a rectangle the block is set smaller when it is too tall,
  // and a line too wide is set smaller alone (keeping the block's pitch).
  // In an ellipse the block is centred from top to bottom and set at the
  // one size at which every line fits the ellipse's width where it
  // stands, the lines starting where the narrowest one may. Only below
  // the minimum is a line cut with an ellipsis, or left out when there is
  // no room below for it. Blank lines take their height. Every line is
  // laid out once at the style's size and drawn scaled, so that one font
  // serves every size. Needs an open page.
  TextBlockResult drawTextBlock(const Rect& box, const std::vector<std::string>& lines,
                                const TextBlockStyle& style);
  // What drawTextBlock would do with the lines, drawing nothing.
  TextBlockResult fitTextBlock(const Rect& box, const std::vector<std::string>& lines,
                               const TextBlockStyle& style);
  // One line as it is, its top-left corner at (x, y), neither fitted nor
  // cut; gives its width. Unlike a block's lines it is not kept laid out
  // (a listing's lines are all different).
  double drawText(double x, double y, std::string_view text, const FontSpec& font);
  // The width and height of one line set in `font`, without drawing.
  Rect measureText(std::string_view text, const FontSpec& font);

  // Outlines, drawn with a thin black line.
  void strokeRect(const Rect& box, double cornerRadiusPt = 0, double lineWidthPt = 0.5);
  // The ellipse inside `box` (a circle when the box is square).
  void strokeEllipse(const Rect& box, double lineWidthPt = 0.5);

  // Ends the open page and closes the document: the fonts and the trailer
  // go to the sink. False when any write into the sink failed, or cairo
  // met an error; later calls give the same answer.
  bool finish();
  // Whether a write into the sink has failed so far.
  bool failed() const;
  // What cairo said when it failed ("error while writing to output
  // stream"); empty while all is well.
  std::string errorText() const;
  int pages() const { return pages_; }

 private:
  struct Impl;
  struct Plan;
  Plan plan(const Rect& box, const std::vector<std::string>& lines, const TextBlockStyle& style);
  std::unique_ptr<Impl> impl_;
  int pages_ = 0;
};

// Turns text into what the page may show: invalid UTF-8 as U+FFFD,
// control characters (C0, DEL, C1) left out.
std::string printableText(std::string_view text);

}  // namespace vestrope::paper
