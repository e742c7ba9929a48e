#include "paper/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace vestrope::paper {

namespace {

constexpr double kPango = PANGO_SCALE;
// The lines last set stay laid out, in a ring of this many: a label's
// lines are measured to break its name and to fit the block, then drawn,
// all within a few dozen lines, and each is laid out once for all that.
constexpr std::size_t kRecentLines = 32;
// A line set again after it left the ring (the same town, county or
// country, label after label) is kept laid out from then on, up to this
// many; past it they are let go all at once and kept again as they come.
// A line seen only once (a name, a street) is never kept.
constexpr std::size_t kKeptLayouts = 4096;
// The lines set so far, by their hashes, in a table of this many slots
// (a newer line takes an older one's slot): how a line set again is known.
constexpr std::size_t kSeenSlots = std::size_t{1} << 16;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

// The length of the UTF-8 sequence starting at `s[i]`, 0 when it is none.
std::size_t sequenceLength(std::string_view s, std::size_t i, char32_t& code) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  if (b < 0x80) {
    code = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    code = b & 0x1FU;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    code = b & 0x0FU;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    code = b & 0x07U;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0U) != 0x80U) return 0;
    code = (code << 6) | (c & 0x3FU);
  }
  // Overlong forms, surrogates and values past Unicode are not text.
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t n = sequenceLength(text, i, code);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (code >= 0x20 && code != 0x7F && !(code >= 0x80 && code <= 0x9F)) out.append(text, i, n);
    i += n;
  }
  return out;
}

namespace {

// `text` as the page may show it: itself when it is printable ASCII
// already, as most lines are, else made so into `made`.
std::string_view printable(std::string_view text, std::string& made) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) {
      made = printableText(text);
      return made;
    }
  }
  return text;
}

}  // namespace

struct PdfDocument::Impl {
  PdfSink sink;
  bool sinkFailed = false;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  bool pageOpen = false;
  bool finished = false;
  bool finishedOk = false;
  // A line laid out, with its logical width and height in points. A line
  // in one direction, left to right, as nearly every line is, is only
  // itemized and shaped: a single line needs none of a layout's paragraph
  // work (its line-break analysis, its lines), and its runs are drawn as a
  // layout draws them, so the page gets the same glyphs at the same
  // places. A blank line and right-to-left text get a layout of their own.
  struct LaidOut {
    struct Run {
      PangoItem* item;
      PangoGlyphString* glyphs;
    };
    std::vector<Run> runs;
    PangoLayout* layout = nullptr;
    int baseline = 0;  // Pango units below the line's top
    double width = 0;
    double height = 0;
    void clearRuns() {
      for (Run& run : runs) {
        pango_item_free(run.item);
        pango_glyph_string_free(run.glyphs);
      }
      runs.clear();
    }
    void release() {
      clearRuns();
      if (layout != nullptr) g_object_unref(layout);
      layout = nullptr;
    }
  };
  // The line last set, the one show() draws (a kept one or the ring's),
  // and the text its runs index.
  const LaidOut* current = nullptr;
  const char* currentText = nullptr;
  // A layout for finding where a line too wide is cut.
  PangoLayout* measuring = nullptr;
  // Font descriptions by their text and size, made once, with the height
  // of a line in them once it is measured: a run sets the same few
  // thousands of times. Each keeps the lines set in it that came again.
  struct Font {
    PangoFontDescription* desc = nullptr;
    // The description as an attribute, for itemizing a line in it.
    PangoAttrList* attrs = nullptr;
    double lineHeight = -1;
    std::size_t number = 0;
    std::unordered_map<std::string, LaidOut, TextHash, std::equal_to<>> kept;
  };
  std::map<std::pair<std::string, int>, Font> fonts;
  // The font last asked for, found again without a look-up.
  Font* lastFont = nullptr;
  std::string lastName;
  int lastSize = 0;
  std::size_t keptLayouts = 0;
  // The ring of the lines last set (kRecentLines), its next slot to take.
  struct Recent {
    const Font* font = nullptr;
    std::string text;
    LaidOut laidOut;
  };
  std::vector<Recent> recent;
  std::size_t nextRecent = 0;
  std::vector<std::uint64_t> seen;

  void forgetLayouts() {
    for (auto& [key, entry] : fonts) {
      for (auto& [text, kept] : entry.kept) kept.release();
      entry.kept.clear();
    }
    keptLayouts = 0;
    current = nullptr;
  }

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Impl*>(closure);
    if (self->sinkFailed) return CAIRO_STATUS_WRITE_ERROR;
    if (!self->sink(std::string_view(reinterpret_cast<const char*>(data), length))) {
      self->sinkFailed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  ~Impl() {
    if (waitingFont != nullptr) cairo_scaled_font_destroy(waitingFont);
    forgetLayouts();
    for (Recent& r : recent) r.laidOut.release();
    if (measuring != nullptr) g_object_unref(measuring);
    for (auto& [key, entry] : fonts) {
      pango_attr_list_unref(entry.attrs);
      pango_font_description_free(entry.desc);
    }
    if (context != nullptr) g_object_unref(context);
    if (fontMap != nullptr) g_object_unref(fontMap);
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }

  // Sizes are kept to a 1/64 point, so near sizes share a description.
  Font& font(const FontSpec& spec, double sizePt) {
    const int size = static_cast<int>(std::lround(sizePt * 64));
    const std::string& name = spec.description.empty() ? spec.family : spec.description;
    if (lastFont != nullptr && size == lastSize && name == lastName) return *lastFont;
    auto key = std::make_pair(name, size);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
      PangoFontDescription* desc = pango_font_description_from_string(key.first.c_str());
      pango_font_description_set_size(desc, size * PANGO_SCALE / 64);
      PangoAttrList* attrs = pango_attr_list_new();
      pango_attr_list_insert(attrs, pango_attr_font_desc_new(desc));
      it = fonts.emplace(key, Font{desc, attrs, -1, fonts.size(), {}}).first;
    }
    lastFont = &it->second;
    lastName = name;
    lastSize = size;
    return *lastFont;
  }

  // Lays `text` out in `entry` into `into`: its runs shaped, each run's
  // logical box put after the last as a layout's line puts them (their
  // union with the baseline), or a layout when the line is not one of
  // left-to-right runs.
  void layOut(LaidOut& into, const Font& entry, std::string_view text) {
    into.clearRuns();
    const int length = static_cast<int>(text.size());
    if (length > 0 && shapeRuns(into, entry, text)) return;
    into.clearRuns();
    if (into.layout == nullptr) into.layout = pango_layout_new(context);
    pango_layout_set_font_description(into.layout, entry.desc);
    pango_layout_set_text(into.layout, text.data(), length);
    PangoRectangle logical;
    pango_layout_get_extents(into.layout, nullptr, &logical);
    into.width = logical.width / kPango;
    into.height = logical.height / kPango;
  }

  // The runs of `text` shaped into `into`; false when a layout must set
  // it: right-to-left text (runs of odd levels, in either base
  // direction), or a glyph the font lacks or an invisible one, which
  // pango-cairo draws in ways of its own.
  bool shapeRuns(LaidOut& into, const Font& entry, std::string_view text) {
    const int length = static_cast<int>(text.size());
    GList* items = pango_itemize_with_base_dir(context, PANGO_DIRECTION_LTR, text.data(), 0, length,
                                               entry.attrs, nullptr);
    bool plain = true;
    PangoRectangle line{0, 0, 0, 0};
    int x = 0;
    for (GList* l = items; l != nullptr; l = l->next) {
      auto* item = static_cast<PangoItem*>(l->data);
      if (!plain || (item->analysis.level & 1) != 0) {
        plain = false;
        pango_item_free(item);
        continue;
      }
      PangoGlyphString* glyphs = pango_glyph_string_new();
      pango_shape_item(item, text.data(), length, nullptr, glyphs, PANGO_SHAPE_NONE);
      into.runs.push_back({item, glyphs});
      for (int g = 0; g < glyphs->num_glyphs; ++g)
        if ((glyphs->glyphs[g].glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0 ||
            glyphs->glyphs[g].glyph == PANGO_GLYPH_EMPTY)
          plain = false;
      PangoRectangle run;
      pango_glyph_string_extents(glyphs, item->analysis.font, nullptr, &run);
      const int left = std::min(line.x, x + run.x);
      line.width = std::max(line.x + line.width, x + run.x + run.width) - left;
      line.x = left;
      const int top = std::min(line.y, run.y);
      line.height = std::max(line.y + line.height, run.y + run.height) - top;
      line.y = top;
      x += run.width;
    }
    g_list_free(items);
    into.baseline = -line.y;
    into.width = line.width / kPango;
    into.height = line.height / kPango;
    return plain;
  }

  // Whether `text` in `entry` was set before (as far as the table
  // remembers), noting it for the next time.
  bool seenBefore(const Font& entry, std::string_view text) {
    if (seen.empty()) seen.assign(kSeenSlots, 0);
    const std::uint64_t hash =
        std::hash<std::string_view>{}(text) ^ ((entry.number + 1) * 0x9E3779B97F4A7C15ULL);
    std::uint64_t& slot = seen[hash & (kSeenSlots - 1)];
    if (slot == hash) return true;
    slot = hash;
    return false;
  }

  // Sets `text` into the layout in the font at `sizePt`: the one laid out
  // already when it is among the last lines set or kept, else laid out
  // now (and kept, unless `keep` is false, when it was set before); gives
  // its logical width and height in points.
  std::pair<double, double> set(std::string_view text, const FontSpec& spec, double sizePt,
                                bool keep = true) {
    Font& entry = font(spec, sizePt);
    const LaidOut* found = nullptr;
    const char* foundText = nullptr;
    // The newest first: a line is most often set again soon after.
    for (std::size_t back = 1; back <= recent.size() && found == nullptr; ++back) {
      const Recent& r = recent[(nextRecent + recent.size() - back) % recent.size()];
      if (r.font == &entry && r.text == text) {
        found = &r.laidOut;
        foundText = r.text.data();
      }
    }
    if (found == nullptr && !entry.kept.empty()) {
      auto kept = entry.kept.find(text);
      if (kept != entry.kept.end()) {
        found = &kept->second;
        foundText = kept->first.data();
      }
    }
    if (found == nullptr && keep && seenBefore(entry, text)) {
      if (keptLayouts >= kKeptLayouts) forgetLayouts();
      auto made = entry.kept.emplace(std::string(text), LaidOut{}).first;
      layOut(made->second, entry, made->first);
      found = &made->second;
      foundText = made->first.data();
      ++keptLayouts;
    }
    if (found == nullptr) {
      if (recent.empty()) recent.resize(kRecentLines);
      Recent& r = recent[nextRecent];
      nextRecent = (nextRecent + 1) % recent.size();
      r.font = &entry;
      r.text.assign(text);
      layOut(r.laidOut, entry, r.text);
      found = &r.laidOut;
      foundText = r.text.data();
    }
    current = found;
    currentText = foundText;
    return {found->width, found->height};
  }

  // The height of a line in the font at `sizePt`: the line pitch of a
  // block, measured on one letter once for each size.
  double lineHeight(const FontSpec& spec, double sizePt) {
    Font& entry = font(spec, sizePt);
    if (entry.lineHeight < 0) entry.lineHeight = set("X", spec, sizePt).second;
    return entry.lineHeight;
  }

  // Sets the longest start of `text` that fits `width` with an ellipsis
  // after it. The ellipsis is made here, not by Pango, so that the PDF's
  // text is what the page shows.
  void setEllipsized(std::string_view text, const FontSpec& spec, double sizePt, double width) {
    static const std::string kEllipsis = "\u2026";
    int index = 0;
    int trailing = 0;
    const double room = std::max(0.0, width - set(kEllipsis, spec, sizePt).first);
    if (measuring == nullptr) measuring = pango_layout_new(context);
    pango_layout_set_font_description(measuring, font(spec, sizePt).desc);
    pango_layout_set_text(measuring, text.data(), static_cast<int>(text.size()));
    pango_layout_xy_to_index(measuring, static_cast<int>(room * kPango), 0, &index, &trailing);
    std::string prefix(text.substr(0, static_cast<std::size_t>(std::max(0, index))));
    for (;;) {
      while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
      // The candidate set last is the one drawn.
      if (set(prefix + kEllipsis, spec, sizePt).first <= width || prefix.empty()) return;
      // One character less (a UTF-8 sequence's continuation bytes go too).
      do {
        prefix.pop_back();
      } while (!prefix.empty() && (static_cast<unsigned char>(prefix.back()) & 0xC0U) == 0x80U);
    }
  }

  void show(double x, double y, double factor = 1) {
    if (factor == 1) {
      cairo_move_to(cr, x, y);
      showCurrent(true);
      return;
    }
    flush();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, factor, factor);
    cairo_move_to(cr, 0, 0);
    showCurrent(false);
    cairo_restore(cr);
  }

  // The line last set, its top-left corner at the current point. Its runs
  // are placed as pango-cairo places a layout's line: each run's glyphs
  // from the current point as it reads it, the run's offset and the
  // baseline added in Pango units, the text's clusters beside them. With
  // `gather`, the glyphs join those waiting in the same font (drawn in
  // one operation at the page's end or before anything else is drawn);
  // otherwise each run is drawn at once.
  void showCurrent(bool gather) {
    if (current->runs.empty()) {
      flush();
      pango_cairo_show_layout(cr, current->layout);
      return;
    }
    double x0 = 0;
    double y0 = 0;
    cairo_get_current_point(cr, &x0, &y0);
    const double baseY = y0 + static_cast<double>(current->baseline) / kPango;
    int x = 0;
    for (const LaidOut::Run& run : current->runs) {
      cairo_scaled_font_t* scaled =
          pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run.item->analysis.font));
      if (scaled != waitingFont) {
        flush();
        waitingFont = cairo_scaled_font_reference(scaled);
      }
      const double baseX = x0 + static_cast<double>(x) / kPango;
      int position = 0;
      for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& info = run.glyphs->glyphs[i];
        const double gy = info.geometry.y_offset == 0
                              ? baseY
                              : baseY + static_cast<double>(info.geometry.y_offset) / kPango;
        waitingGlyphs.push_back(
            {info.glyph, baseX + static_cast<double>(position + info.geometry.x_offset) / kPango,
             gy});
        position += info.geometry.width;
      }
      PangoGlyphItem item{};
      item.item = run.item;
      item.glyphs = run.glyphs;
      PangoGlyphItemIter iter;
      for (gboolean more = pango_glyph_item_iter_init_start(&iter, &item, currentText); more;
           more = pango_glyph_item_iter_next_cluster(&iter))
        waitingClusters.push_back(
            {iter.end_index - iter.start_index, iter.end_glyph - iter.start_glyph});
      waitingText.append(currentText + run.item->offset,
                         static_cast<std::size_t>(run.item->length));
      if (!gather) flush();
      x += pango_glyph_string_get_width(run.glyphs);
    }
  }

  // Draws the glyphs waiting, all in one font, in one operation.
  void flush() {
    if (waitingFont != nullptr && !waitingGlyphs.empty()) {
      cairo_save(cr);
      cairo_set_scaled_font(cr, waitingFont);
      cairo_show_text_glyphs(cr, waitingText.data(), static_cast<int>(waitingText.size()),
                             waitingGlyphs.data(), static_cast<int>(waitingGlyphs.size()),
                             waitingClusters.data(), static_cast<int>(waitingClusters.size()),
                             cairo_text_cluster_flags_t{});
      cairo_restore(cr);
    }
    if (waitingFont != nullptr) cairo_scaled_font_destroy(waitingFont);
    waitingFont = nullptr;
    waitingText.clear();
    waitingGlyphs.clear();
    waitingClusters.clear();
  }
  // Glyphs placed and not drawn yet: their font (held until they are
  // drawn), text and clusters.
  cairo_scaled_font_t* waitingFont = nullptr;
  std::string waitingText;
  std::vector<cairo_glyph_t> waitingGlyphs;
  std::vector<cairo_text_cluster_t> waitingClusters;
};

PdfDocument::PdfDocument(PdfSink sink, const DocumentInfo& info) : impl_(std::make_unique<Impl>()) {
  impl_->sink = std::move(sink);
  // The first page's size is set when it begins.
  impl_->surface = cairo_pdf_surface_create_for_stream(&Impl::write, impl_.get(), 595, 842);
  if (!info.title.empty())
    cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_TITLE, info.title.c_str());
  if (!info.creator.empty())
    cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_CREATOR,
                                   info.creator.c_str());
  impl_->cr = cairo_create(impl_->surface);
  // Text is laid out as the page will have it, not as a screen's pixels
  // would round it: the widths measured are the widths printed.
  // A font map of the document's own: the fonts it loaded go with it,
  // rather than staying in a map of the whole process.
  impl_->fontMap = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(impl_->fontMap);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // Pango's sizes in points, one point a unit of the page.
  pango_cairo_context_set_resolution(context, 72);
  pango_context_set_round_glyph_positions(context, FALSE);
  impl_->context = context;
}

PdfDocument::~PdfDocument() { finish(); }

void PdfDocument::beginPage(double widthPt, double heightPt, const Transform& transform) {
  if (impl_->finished) return;
  endPage();
  cairo_pdf_surface_set_size(impl_->surface, widthPt, heightPt);
  cairo_identity_matrix(impl_->cr);
  cairo_translate(impl_->cr, transform.dxPt, transform.dyPt);
  cairo_scale(impl_->cr, transform.scale, transform.scale);
  cairo_set_source_rgb(impl_->cr, 0, 0, 0);
  impl_->pageOpen = true;
  ++pages_;
}

void PdfDocument::endPage() {
  if (!impl_->pageOpen) return;
  impl_->flush();
  cairo_show_page(impl_->cr);
  impl_->pageOpen = false;
}

// How a block is set: its lines, each one's factor of the style's size,
// the width each may take, and where the block's first line goes.
struct PdfDocument::Plan {
  TextBlockResult result;
  // The lines as the page shows them: the block's own, or those made
  // printable.
  std::vector<std::string_view> texts;
  std::vector<std::string> made;
  std::vector<double> factors;
  std::vector<double> rooms;
  double pitch = 0;  // a line's height at the style's size
  double factor = 1;
  double x = 0;
  double y = 0;
};

namespace {

// The half-width of the ellipse of half-axes a, b at the band of height
// h whose middle is `mid` from the centre: where the band is widest
// from the centre, the ellipse is narrowest.
double chord(double a, double b, double mid, double h) {
  const double far = std::abs(mid) + h / 2;
  if (b <= 0 || far >= b) return 0;
  return a * std::sqrt(1 - (far / b) * (far / b));
}

}  // namespace

PdfDocument::Plan PdfDocument::plan(const Rect& box, const std::vector<std::string>& lines,
                                    const TextBlockStyle& style) {
  Plan p;
  // Every line is measured and laid out once, at the style's size; a
  // smaller line is the same layout drawn scaled by its factor, so that
  // its widths and its height are exactly the factor's share.
  const FontSpec& font = style.font;
  const double full = font.sizePt;
  const double least = std::min(style.minimumPt, full) / full;
  const std::size_t n = lines.size();
  std::vector<double> widths;
  p.texts.reserve(n);
  p.made.resize(n);
  widths.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    p.texts.push_back(printable(lines[i], p.made[i]));
    widths.push_back(impl_->set(p.texts.back(), font, full).first);
  }
  p.pitch = impl_->lineHeight(font, full);
  const double tall = p.pitch * static_cast<double>(n);
  constexpr double kShy = 1 - 1e-9;  // kept inside against rounding
  const bool ellipse = style.area == TextArea::Ellipse;
  const double a = box.width / 2;
  const double b = box.height / 2;

  // The rooms of `shown` lines at factor k: in a rectangle the box's
  // width; in an ellipse, lines left-aligned at the narrowest chord's left
  // edge, each reaching to its own chord's right edge.
  std::size_t shown = n;
  const auto roomsAt = [&](double k, std::size_t count) {
    std::vector<double> rooms(count, box.width);
    if (!ellipse || count == 0) return rooms;
    const double line = p.pitch * k;
    double narrowest = a;
    std::vector<double> half(count);
    for (std::size_t i = 0; i < count; ++i) {
      const double mid = (static_cast<double>(i) + 0.5 - static_cast<double>(count) / 2) * line;
      half[i] = chord(a, b, mid, line);
      narrowest = std::min(narrowest, half[i]);
    }
    for (std::size_t i = 0; i < count; ++i) rooms[i] = half[i] + narrowest;
    return rooms;
  };
  const auto fitsAt = [&](double k) {
    if (tall * k > box.height) return false;
    const std::vector<double> rooms = roomsAt(k, n);
    for (std::size_t i = 0; i < n; ++i)
      if (widths[i] * k > rooms[i]) return false;
    return true;
  };

  // The block's factor: in a rectangle, its height decides (a line too
  // wide is then set smaller alone); in an ellipse, height and widths at
  // once, the largest factor that fits found by halving.
  double factor = 1;
  if (!ellipse) {
    if (tall > box.height) factor = tall > 0 ? box.height * kShy / tall : 1;
  } else if (!fitsAt(1)) {
    double low = least;
    double high = 1;
    for (int step = 0; step < 40; ++step) {
      const double mid = (low + high) / 2;
      (fitsAt(mid) ? low : high) = mid;
    }
    factor = low * kShy;
  }
  if (factor < least) factor = least;
  const double line = p.pitch * factor;
  if (line * static_cast<double>(n) > box.height)
    shown = static_cast<std::size_t>(std::max(0.0, std::floor(box.height / line * (1 + 1e-9))));
  for (std::size_t i = shown; i < n; ++i) p.result.leftOut.push_back(i);
  p.rooms = roomsAt(factor, shown);

  // Each line's own factor: the block's, or smaller for a line too wide,
  // down to the least; then cut.
  p.factors.assign(shown, factor);
  for (std::size_t i = 0; i < shown; ++i) {
    if (widths[i] * p.factors[i] > p.rooms[i]) {
      p.factors[i] = std::max(least, widths[i] > 0 ? p.rooms[i] * kShy / widths[i] : 1);
      if (widths[i] * p.factors[i] > p.rooms[i]) p.result.cut.push_back(i);
    }
    if (p.factors[i] < 1) p.result.smaller.push_back(i);
  }
  p.result.smallestPt =
      full * (shown > 0 ? *std::min_element(p.factors.begin(), p.factors.end()) : 1);

  const double blockHeight = line * static_cast<double>(shown);
  p.factor = factor;
  p.result.blockPt = full * factor;
  p.x = box.x;
  p.y = box.y;
  if (ellipse) {
    double narrowest = a;
    for (double room : p.rooms) narrowest = std::min(narrowest, room / 2);
    p.x += a - narrowest;
    p.y += (box.height - blockHeight) / 2;
  } else if (style.align == VerticalAlign::Centre) {
    p.y += (box.height - blockHeight) / 2;
  }
  return p;
}

TextBlockResult PdfDocument::fitTextBlock(const Rect& box, const std::vector<std::string>& lines,
                                          const TextBlockStyle& style) {
  if (lines.empty()) return {};
  return plan(box, lines, style).result;
}

TextBlockResult PdfDocument::drawTextBlock(const Rect& box, const std::vector<std::string>& lines,
                                           const TextBlockStyle& style) {
  if (!impl_->pageOpen || lines.empty()) return {};
  Plan p = plan(box, lines, style);
  const double line = p.pitch * p.factor;
  double y = p.y;
  for (std::size_t i = 0; i < p.factors.size(); ++i, y += line) {
    const double k = p.factors[i];
    // A smaller line keeps the block's line pitch, centred in it.
    const double top = y + (line - p.pitch * k) / 2;
    if (std::binary_search(p.result.cut.begin(), p.result.cut.end(), i))
      impl_->setEllipsized(p.texts[i], style.font, style.font.sizePt, p.rooms[i] / k);
    else
      impl_->set(p.texts[i], style.font, style.font.sizePt);
    impl_->show(p.x, top, k);
  }
  return p.result;
}

double PdfDocument::drawText(double x, double y, std::string_view text, const FontSpec& font) {
  if (!impl_->pageOpen) return 0;
  std::string made;
  const double width = impl_->set(printable(text, made), font, font.sizePt, false).first;
  impl_->show(x, y);
  return width;
}

Rect PdfDocument::measureText(std::string_view text, const FontSpec& font) {
  std::string made;
  auto [width, height] = impl_->set(printable(text, made), font, font.sizePt);
  return {0, 0, width, height};
}

void PdfDocument::strokeRect(const Rect& box, double cornerRadiusPt, double lineWidthPt) {
  if (!impl_->pageOpen) return;
  impl_->flush();
  cairo_t* cr = impl_->cr;
  const double r = std::clamp(cornerRadiusPt, 0.0, std::min(box.width, box.height) / 2);
  cairo_new_path(cr);
  if (r <= 0) {
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  } else {
    const double right = box.x + box.width;
    const double bottom = box.y + box.height;
    cairo_arc(cr, right - r, box.y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
    cairo_arc(cr, box.x + r, bottom - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, box.x + r, box.y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }
  cairo_set_line_width(cr, lineWidthPt);
  cairo_stroke(cr);
}

void PdfDocument::strokeEllipse(const Rect& box, double lineWidthPt) {
  if (!impl_->pageOpen || box.width <= 0 || box.height <= 0) return;
  impl_->flush();
  cairo_t* cr = impl_->cr;
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, box.x + box.width / 2, box.y + box.height / 2);
  cairo_scale(cr, box.width / 2, box.height / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_set_line_width(cr, lineWidthPt);
  cairo_stroke(cr);
}

bool PdfDocument::finish() {
  if (impl_->finished) return impl_->finishedOk;
  endPage();
  impl_->finished = true;
  cairo_surface_finish(impl_->surface);
  impl_->finishedOk = !impl_->sinkFailed &&
                      cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS &&
                      cairo_status(impl_->cr) == CAIRO_STATUS_SUCCESS;
  return impl_->finishedOk;
}

bool PdfDocument::failed() const {
  return impl_->sinkFailed || cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS;
}

std::string PdfDocument::errorText() const {
  cairo_status_t status = cairo_surface_status(impl_->surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(impl_->cr);
  if (status == CAIRO_STATUS_SUCCESS) return impl_->sinkFailed ? "write error" : "";
  return cairo_status_to_string(status);
}

}  // namespace vestrope::paper
