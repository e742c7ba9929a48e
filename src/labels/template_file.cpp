// The reading of one file of the label template database: its XML
// parsed with libxml2, whose types stay in this file, and each
// <Template> or <Paper-size> taken in or refused.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <charconv>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "labels/sheet_layout.h"
#include "labels/sheet_names.h"
#include "labels/sheet_template.h"

namespace vestrope::labels {

namespace {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

// The largest page a PDF may have: 200 inches a side.
constexpr double kLargestPagePt = 14400;

// libxml2's documents and strings, freed however the reading ends (memory
// that runs out throws from between its calls).
struct FreeDocument {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, FreeDocument>;
struct FreeText {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

std::string attribute(xmlNode* node, const char* name) {
  const std::unique_ptr<xmlChar, FreeText> value(
      xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  if (value == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(value.get()));
}

bool hasAttribute(xmlNode* node, const char* name) {
  return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

std::string_view nameOf(xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

bool isElement(xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && nameOf(node) == name;
}

// The first error the parser met, with its line.
struct ParseError {
  bool set = false;
  int line = 0;
  std::string message;
};

void keepFirstError(void* data, const xmlError* error) {
  auto* first = static_cast<ParseError*>(data);
  if (first->set || error == nullptr) return;
  first->set = true;
  first->line = error->line;
  // Nothing may be thrown back through the parser's C code.
  try {
    first->message = error->message != nullptr ? error->message : "not well-formed";
  } catch (const std::bad_alloc&) {
    first->message.clear();
  }
  while (!first->message.empty() && std::isspace(static_cast<unsigned char>(first->message.back())))
    first->message.pop_back();
}

// One file's <Template>s, each taken in, kept as an alias for later, or
// refused with its reason.
class TemplateReader {
 public:
  TemplateReader(const std::string& path, std::vector<SheetTemplate>& sheets,
                 std::vector<TemplateProblem>& refused, std::vector<SheetTemplate>& aliases,
                 const std::function<const SheetDatabase::PaperEntry*(std::string_view)>& paperOf)
      : path_(path), sheets_(sheets), refused_(refused), aliases_(aliases), paperOf_(paperOf) {}

  void readTemplate(xmlNode* node) {
    SheetTemplate sheet;
    sheet.brand = attribute(node, "brand");
    sheet.part = attribute(node, "part");
    sheet.file = path_;
    sheet.line = static_cast<int>(xmlGetLineNo(node));
    sheet.description = attribute(node, "_description");
    if (sheet.description.empty()) sheet.description = attribute(node, "description");
    if (sheet.brand.empty() || sheet.part.empty())
      return refuse(sheet, "a template without its brand or part");
    if (hasAttribute(node, "equiv")) {
      sheet.equivOf = attribute(node, "equiv");
      aliases_.push_back(std::move(sheet));
      return;
    }
    if (std::string fault = readPaper(node, sheet); !fault.empty()) return refuse(sheet, fault);
    xmlNode* label = firstLabel(node);
    if (label == nullptr) return refuse(sheet, "no labels");
    sheet.line = static_cast<int>(xmlGetLineNo(node));
    // The first bad length or count, told once the whole label is read.
    std::string bad;
    if (std::string fault = readShape(label, sheet, bad); !fault.empty())
      return refuse(sheet, fault);
    readLayouts(label, sheet, bad);
    if (!bad.empty()) return refuse(sheet, bad);
    if (std::string fault = sizeFault(sheet); !fault.empty()) return refuse(sheet, fault);
    sheet.places = labelPlaces(sheet);
    sheets_.push_back(std::move(sheet));
  }

 private:
  // The sheet's paper: a size of the paper table, or one of its own.
  std::string readPaper(xmlNode* node, SheetTemplate& sheet) {
    sheet.paperId = attribute(node, "size");
    if (sheet.paperId.empty() || fold(sheet.paperId) == "other") {
      auto width = parseLength(attribute(node, "width"));
      auto height = parseLength(attribute(node, "height"));
      if (!width || !height || *width <= 0 || *height <= 0 || *width > kLargestPagePt ||
          *height > kLargestPagePt)
        return "a paper of its own without a good width and height (up to 200 in)";
      sheet.paperId = "Other";
      sheet.paper = {"Other", paper::customPwgName(*width, *height), *width, *height};
      return {};
    }
    const SheetDatabase::PaperEntry* entry = paperOf_(sheet.paperId);
    if (entry == nullptr) return "an unknown paper size \"" + sheet.paperId + "\"";
    const double unit = entry->inches ? kPointsPerInch : kPointsPerMm;
    std::string pwg = entry->pwgPrefix + "_" + shortNumber(entry->widthPt / unit) + "x" +
                      shortNumber(entry->heightPt / unit) + (entry->inches ? "in" : "mm");
    std::string name = sheet.paperId;
    if (auto known = paper::findPaper(sheet.paperId)) name = known->name;
    sheet.paper = {name, pwg, entry->widthPt, entry->heightPt};
    return {};
  }

  static xmlNode* firstLabel(xmlNode* node) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next)
      if (child->type == XML_ELEMENT_NODE && nameOf(child).substr(0, 6) == "Label-") return child;
    return nullptr;
  }

  // The label's shape and size; a shape not offered is the fault.
  std::string readShape(xmlNode* label, SheetTemplate& sheet, std::string& bad) {
    const std::string_view shape = nameOf(label);
    if (shape == "Label-rectangle") {
      sheet.shape = LabelShape::Rectangle;
      sheet.width = length(label, "width", true, bad);
      sheet.height = length(label, "height", true, bad);
      sheet.cornerRadius = length(label, "round", false, bad);
    } else if (shape == "Label-round") {
      sheet.shape = LabelShape::Round;
      sheet.width = sheet.height = 2 * length(label, "radius", true, bad);
    } else if (shape == "Label-ellipse") {
      sheet.shape = LabelShape::Ellipse;
      sheet.width = length(label, "width", true, bad);
      sheet.height = length(label, "height", true, bad);
    } else if (shape == "Label-cd") {
      return "a CD label, whose text would have to go round its hole: not offered";
    } else {
      return "an unknown label shape <" + std::string(shape) + ">";
    }
    return {};
  }

  // The markup margin and the grids of labels.
  void readLayouts(xmlNode* label, SheetTemplate& sheet, std::string& bad) {
    for (xmlNode* child = label->children; child != nullptr; child = child->next) {
      if (isElement(child, "Markup-margin") && sheet.markupMargin == 0) {
        sheet.markupMargin = length(child, "size", true, bad);
      } else if (isElement(child, "Layout")) {
        LabelGrid grid;
        grid.nx = count(child, "nx", bad);
        grid.ny = count(child, "ny", bad);
        grid.x0 = length(child, "x0", false, bad);
        grid.y0 = length(child, "y0", false, bad);
        grid.dx = length(child, "dx", false, bad);
        grid.dy = length(child, "dy", false, bad);
        if (grid.nx > 0 && grid.ny > 0) sheet.layouts.push_back(grid);
      }
    }
  }

  // A label of no size, none on the sheet or more than any sheet has,
  // labels off the paper, or one larger than its paper.
  static std::string sizeFault(const SheetTemplate& sheet) {
    if (sheet.width <= 0 || sheet.height <= 0) return "a label of no size";
    long long labels = 0;
    for (const LabelGrid& grid : sheet.layouts) labels += static_cast<long long>(grid.nx) * grid.ny;
    if (labels == 0) return "no labels";
    if (labels > kMostLabelsPerSheet)
      return std::to_string(labels) + " labels on one sheet, more than any has (" +
             std::to_string(kMostLabelsPerSheet) + " at most)";
    if (std::optional<std::string> off = offThePaper(sheet)) return *off;
    // Half a point of slack for the database's rounded numbers.
    if (sheet.width > sheet.paper.widthPt + 0.5 || sheet.height > sheet.paper.heightPt + 0.5)
      return "a label larger than its paper (" + shortNumber(sheet.width / kPointsPerMm) + " x " +
             shortNumber(sheet.height / kPointsPerMm) + " mm on " + sheet.paperId + ")";
    return {};
  }

  // Why a layout has labels that begin off the paper, where nothing of
  // them would be printed, or nothing. Each grid's last label lies
  // furthest; one that only runs over the edge is let be, as the
  // database has a few (a paper a little smaller than the sheet's).
  static std::optional<std::string> offThePaper(const SheetTemplate& sheet) {
    for (const LabelGrid& grid : sheet.layouts) {
      const double left = grid.x0 + (grid.nx - 1) * grid.dx;
      const double top = grid.y0 + (grid.ny - 1) * grid.dy;
      if (!(left < sheet.paper.widthPt) || !(top < sheet.paper.heightPt))
        return "labels off the paper (the last of a layout of " + std::to_string(grid.nx) + " x " +
               std::to_string(grid.ny) + " begins at " + shortNumber(left / kPointsPerMm) + ", " +
               shortNumber(top / kPointsPerMm) + " mm on " +
               shortNumber(sheet.paper.widthPt / kPointsPerMm) + " x " +
               shortNumber(sheet.paper.heightPt / kPointsPerMm) + " mm)";
    }
    return std::nullopt;
  }

  double length(xmlNode* from, const char* name, bool required, std::string& bad) {
    if (!hasAttribute(from, name)) {
      if (required && bad.empty()) bad = std::string("no ") + name;
      return 0;
    }
    const std::string text = attribute(from, name);
    // The database has a few optional lengths written without a number
    // (round="in", x0=""): they mean none.
    if (!required && text.find_first_of("0123456789") == std::string::npos) return 0;
    auto value = parseLength(text);
    if (!value || *value < 0) {
      if (bad.empty()) bad = std::string("a bad length ") + name + "=\"" + text + "\"";
      return 0;
    }
    return *value;
  }

  int count(xmlNode* from, const char* name, std::string& bad) {
    const std::string text = attribute(from, name);
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 0 || value > 10000) {
      if (bad.empty()) bad = std::string("a bad count ") + name + "=\"" + text + "\"";
      return 0;
    }
    return value;
  }

  void refuse(const SheetTemplate& sheet, std::string message) {
    refused_.push_back({path_, sheet.line, sheet.name(), std::move(message)});
  }

  const std::string& path_;
  std::vector<SheetTemplate>& sheets_;
  std::vector<TemplateProblem>& refused_;
  std::vector<SheetTemplate>& aliases_;
  const std::function<const SheetDatabase::PaperEntry*(std::string_view)>& paperOf_;
};

}  // namespace

bool SheetDatabase::parseFailed(const std::string& path, std::string_view xml, void*& parsed) {
  ParseError error;
  xmlSetStructuredErrorFunc(&error, reinterpret_cast<xmlStructuredErrorFunc>(&keepFirstError));
  Document doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), path.c_str(), nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  // Entities of its own are refused, not expanded: one used in thousands
  // of attributes would grow each as it is read (the parser bounds only
  // what it expands itself), and no template file declares any.
  if (doc != nullptr && !error.set &&
      ((doc->intSubset != nullptr && doc->intSubset->entities != nullptr) ||
       doc->extSubset != nullptr)) {
    error.set = true;
    error.line = 0;
    error.message = "declares entities, which a template file has no need of";
  }
  if (doc != nullptr && !error.set) {
    parsed = doc.release();
    return false;
  }
  doc.reset();
  parsed = nullptr;
  TemplateProblem problem{
      path, error.line, {}, !error.message.empty() ? error.message : "cannot be parsed"};
  problems_.push_back(problem);
  // The parts the file names, so that choosing one of them says why it
  // cannot be had.
  const std::string needle = "part=\"";
  for (std::size_t at = xml.find(needle); at != std::string_view::npos;
       at = xml.find(needle, at + 1)) {
    const std::size_t start = at + needle.size();
    const std::size_t end = xml.find('"', start);
    if (end == std::string_view::npos) break;
    brokenParts_.push_back({std::string(xml.substr(start, end - start)), problem});
  }
  return true;
}

void SheetDatabase::readPaperFile(const std::string& path, std::string_view xml) {
  void* parsed = nullptr;
  if (parseFailed(path, xml, parsed)) return;
  const Document doc(static_cast<xmlDocPtr>(parsed));
  for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node != nullptr;
       node = node->next) {
    if (!isElement(node, "Paper-size")) continue;
    auto width = parseLength(attribute(node, "width"));
    auto height = parseLength(attribute(node, "height"));
    const std::string id = attribute(node, "id");
    if (id.empty() || !width || !height || *width <= 0 || *height <= 0 || *width > kLargestPagePt ||
        *height > kLargestPagePt)
      continue;
    const std::string w = attribute(node, "width");
    PaperEntry entry{id, attribute(node, "pwg_size"), *width, *height,
                     w.size() >= 2 && w.substr(w.size() - 2) == "in"};
    if (PaperEntry* known = const_cast<PaperEntry*>(paperOf(id)))
      *known = entry;
    else
      papers_.push_back(entry);
  }
}

void SheetDatabase::readTemplates(const std::string& path, std::string_view xml) {
  void* parsed = nullptr;
  if (parseFailed(path, xml, parsed)) return;
  Document doc(static_cast<xmlDocPtr>(parsed));
  xmlNode* root = xmlDocGetRootElement(doc.get());
  std::function<const PaperEntry*(std::string_view)> paperLookup = [this](std::string_view id) {
    return paperOf(id);
  };
  std::vector<SheetTemplate> read;
  TemplateReader reader(path, read, refused_, aliases_, paperLookup);
  if (root == nullptr || !isElement(root, "Glabels-templates")) {
    problems_.push_back({path,
                         root != nullptr ? static_cast<int>(xmlGetLineNo(root)) : 0,
                         {},
                         "not a label template file"});
  } else {
    for (xmlNode* node = root->children; node != nullptr; node = node->next)
      if (isElement(node, "Template")) reader.readTemplate(node);
  }
  doc.reset();
  for (SheetTemplate& sheet : read) add(std::move(sheet));
}

}  // namespace vestrope::labels
