#include "labels/sheet_template.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

namespace vestrope::labels {

namespace {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

constexpr std::string_view kBuiltInFile = "built-in";

// The sheets this program knows without the template database, as the
// database describes them (the numbers are its numbers).
constexpr std::string_view kBuiltInXml = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Avery" part="5160" size="US-Letter" _description="Address Labels">
    <Label-rectangle id="0" width="2.625in" height="1in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="3" ny="10" x0="0.15625in" y0="0.5in" dx="2.78125in" dy="1in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5161" size="US-Letter" _description="Address Labels">
    <Label-rectangle id="0" width="4in" height="1in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="2" ny="10" x0="0.15625in" y0="0.5in" dx="4.1875in" dy="1in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5162" size="US-Letter" _description="Address Labels">
    <Label-rectangle id="0" width="4in" height="1.333333333in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="2" ny="7" x0="0.15625in" y0="0.833333333in" dx="4.1875in" dy="1.333333333in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5163" size="US-Letter" _description="Shipping Labels">
    <Label-rectangle id="0" width="4in" height="2in" round="0.125in">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="5" x0="0.1625in" y0="0.5in" dx="4.1875in" dy="2in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5164" size="US-Letter" _description="Shipping Labels">
    <Label-rectangle id="0" width="4in" height="3.333333333in" round="0.125in">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="3" x0="0.15625in" y0="0.5in" dx="4.1875in" dy="3.333333333in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7160" size="A4" _description="Mailing labels">
    <Label-rectangle id="0" width="181.4" height="108.0" round="5">
      <Markup-margin size="5"/>
      <Layout nx="3" ny="7" x0="21.2" y0="43.9" dx="187.2" dy="108.0"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7161" size="A4" _description="Mailing labels">
    <Label-rectangle id="0" width="180.2" height="132.6" round="7">
      <Markup-margin size="5"/>
      <Layout nx="3" ny="6" x0="21" y0="23" dx="186.9" dy="132.5"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7162" size="A4" _description="Mailing labels">
    <Label-rectangle id="0" width="280.9" height="96.1" round="5">
      <Markup-margin size="5"/>
      <Layout nx="2" ny="8" x0="11.3" y0="36.8" dx="290.5" dy="96.1"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7163" size="A4" _description="Mailing labels">
    <Label-rectangle id="0" width="280.9" height="108" round="5">
      <Markup-margin size="5"/>
      <Layout nx="2" ny="7" x0="9.5" y0="43" dx="292" dy="108"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7165" size="A4" _description="Address Labels">
    <Label-rectangle id="0" width="280.8pt" height="191.991pt" round="0pt">
      <Markup-margin size="5.66929pt"/>
      <Layout nx="2" ny="4" x0="13.2378pt" y0="36.9638pt" dx="288.113pt" dy="191.991pt"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)";

struct PaperRow {
  const char* id;
  const char* pwg;
  double width;
  double height;
  bool inches;
};

// The paper ids templates use, for a database without its paper file.
constexpr PaperRow kPapers[] = {
    {"A4", "iso_a4", 210, 297, false},       {"US-Letter", "na_letter", 8.5, 11, true},
    {"US-Legal", "na_legal", 8.5, 14, true}, {"A3", "iso_a3", 297, 420, false},
    {"A5", "iso_a5", 148, 210, false},       {"A6", "iso_a6", 105, 148, false},
    {"B4", "iso_b4", 250, 353, false},       {"B5", "iso_b5", 176, 250, false},
    {"SRA3", "iso_sra3", 320, 450, false},   {"number10", "na_number-10", 4.125, 9.5, true},
    {"c5", "iso_c5", 162, 229, false},       {"c6", "iso_c6", 114, 162, false},
    {"dl", "iso_dl", 110, 220, false},       {"US-Executive", "na_executive", 7.25, 10.5, true},
};

std::string fold(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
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
  first->message = error->message != nullptr ? error->message : "not well-formed";
  while (!first->message.empty() && std::isspace(static_cast<unsigned char>(first->message.back())))
    first->message.pop_back();
}

// The edits between two names, a swap of two neighbours counting as
// one: the names a mistyped one is near.
std::size_t distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// Names in the order people count: "5160" before "18160", case aside.
bool naturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string_view na = a.substr(i, ei - i);
      std::string_view nb = b.substr(j, ej - j);
      while (na.size() > 1 && na[0] == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb[0] == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    const int la = std::tolower(ca);
    const int lb = std::tolower(cb);
    if (la != lb) return la < lb;
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

}  // namespace

int SheetTemplate::labelsPerSheet() const {
  int count = 0;
  for (const LabelGrid& grid : layouts) count += grid.nx * grid.ny;
  return count;
}

std::string describe(const TemplateProblem& problem) {
  std::string out = problem.file;
  if (problem.line > 0) out += ":" + std::to_string(problem.line);
  out += ": ";
  if (!problem.templateName.empty()) out += problem.templateName + ": ";
  return out + problem.message;
}

std::optional<double> parseLength(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  std::string_view unit(ptr, static_cast<std::size_t>(end - ptr));
  while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.front())))
    unit.remove_prefix(1);
  if (unit.empty() || unit == "pt") return value;
  if (unit == "in") return value * kPointsPerInch;
  if (unit == "mm") return value * kPointsPerMm;
  if (unit == "cm") return value * 10 * kPointsPerMm;
  if (unit == "pc") return value * 12;
  return std::nullopt;
}

std::vector<std::string> defaultTemplateDirs() {
  std::vector<std::string> dirs;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config != nullptr && config[0] == '/')
    dirs.push_back(std::string(config) + "/libglabels/templates");
  else if (home != nullptr && home[0] != '\0')
    dirs.push_back(std::string(home) + "/.config/libglabels/templates");
  const char* data = std::getenv("XDG_DATA_DIRS");
  std::string list = data != nullptr && data[0] != '\0' ? data : "/usr/local/share:/usr/share";
  std::stringstream in(list);
  for (std::string dir; std::getline(in, dir, ':');)
    if (!dir.empty() && dir[0] == '/') dirs.push_back(dir + "/libglabels-3.0/templates");
  return dirs;
}

// The reading of one file, kept apart from the class so that its
// libxml2 types stay in this file.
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
    sheet.paperId = attribute(node, "size");
    if (sheet.paperId.empty() || fold(sheet.paperId) == "other") {
      auto width = parseLength(attribute(node, "width"));
      auto height = parseLength(attribute(node, "height"));
      if (!width || !height || *width <= 0 || *height <= 0)
        return refuse(sheet, "a paper of its own without a good width and height");
      sheet.paperId = "Other";
      sheet.paper = {"Other", paper::customPwgName(*width, *height), *width, *height};
    } else {
      const SheetDatabase::PaperEntry* entry = paperOf_(sheet.paperId);
      if (entry == nullptr) return refuse(sheet, "an unknown paper size \"" + sheet.paperId + "\"");
      const double unit = entry->inches ? kPointsPerInch : kPointsPerMm;
      std::string pwg = entry->pwgPrefix + "_" + number(entry->widthPt / unit) + "x" +
                        number(entry->heightPt / unit) + (entry->inches ? "in" : "mm");
      std::string name = sheet.paperId;
      if (auto known = paper::findPaper(sheet.paperId)) name = known->name;
      sheet.paper = {name, pwg, entry->widthPt, entry->heightPt};
    }

    xmlNode* label = nullptr;
    for (xmlNode* child = node->children; child != nullptr; child = child->next)
      if (child->type == XML_ELEMENT_NODE && nameOf(child).substr(0, 6) == "Label-") {
        label = child;
        break;
      }
    if (label == nullptr) return refuse(sheet, "no labels");
    sheet.line = static_cast<int>(xmlGetLineNo(node));
    std::string bad;
    auto length = [&](xmlNode* from, const char* name, bool required) -> double {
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
        if (bad.empty())
          bad = std::string("a bad length ") + name + "=\"" + attribute(from, name) + "\"";
        return 0;
      }
      return *value;
    };
    const std::string_view shape = nameOf(label);
    if (shape == "Label-rectangle") {
      sheet.shape = LabelShape::Rectangle;
      sheet.width = length(label, "width", true);
      sheet.height = length(label, "height", true);
      sheet.cornerRadius = length(label, "round", false);
    } else if (shape == "Label-round") {
      sheet.shape = LabelShape::Round;
      sheet.width = sheet.height = 2 * length(label, "radius", true);
    } else if (shape == "Label-ellipse") {
      sheet.shape = LabelShape::Ellipse;
      sheet.width = length(label, "width", true);
      sheet.height = length(label, "height", true);
    } else if (shape == "Label-cd") {
      return refuse(sheet, "a CD label, whose text would have to go round its hole: not offered");
    } else {
      return refuse(sheet, "an unknown label shape <" + std::string(shape) + ">");
    }
    for (xmlNode* child = label->children; child != nullptr; child = child->next) {
      if (isElement(child, "Markup-margin") && sheet.markupMargin == 0) {
        sheet.markupMargin = length(child, "size", true);
      } else if (isElement(child, "Layout")) {
        LabelGrid grid;
        grid.nx = count(child, "nx", bad);
        grid.ny = count(child, "ny", bad);
        grid.x0 = length(child, "x0", false);
        grid.y0 = length(child, "y0", false);
        grid.dx = length(child, "dx", false);
        grid.dy = length(child, "dy", false);
        if (grid.nx > 0 && grid.ny > 0) sheet.layouts.push_back(grid);
      }
    }
    if (!bad.empty()) return refuse(sheet, bad);
    if (sheet.width <= 0 || sheet.height <= 0) return refuse(sheet, "a label of no size");
    if (sheet.labelsPerSheet() == 0) return refuse(sheet, "no labels");
    // Half a point of slack for the database's rounded numbers.
    if (sheet.width > sheet.paper.widthPt + 0.5 || sheet.height > sheet.paper.heightPt + 0.5)
      return refuse(sheet, "a label larger than its paper (" + number(sheet.width / kPointsPerMm) +
                               " x " + number(sheet.height / kPointsPerMm) + " mm on " +
                               sheet.paperId + ")");
    sheets_.push_back(std::move(sheet));
  }

 private:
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

SheetDatabase::SheetDatabase() {
  for (const PaperRow& row : kPapers) {
    const double unit = row.inches ? kPointsPerInch : kPointsPerMm;
    papers_.push_back({row.id, row.pwg, row.width * unit, row.height * unit, row.inches});
  }
}

const SheetDatabase::PaperEntry* SheetDatabase::paperOf(std::string_view id) const {
  for (const PaperEntry& entry : papers_)
    if (fold(entry.id) == fold(id)) return &entry;
  return nullptr;
}

bool SheetDatabase::parseFailed(const std::string& path, std::string_view xml, void*& parsed) {
  ParseError error;
  xmlSetStructuredErrorFunc(&error, reinterpret_cast<xmlStructuredErrorFunc>(&keepFirstError));
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), path.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc != nullptr && !error.set) {
    parsed = doc;
    return false;
  }
  if (doc != nullptr) xmlFreeDoc(doc);
  parsed = nullptr;
  TemplateProblem problem{path, error.line, {}, error.set ? error.message : "cannot be parsed"};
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
  auto* doc = static_cast<xmlDocPtr>(parsed);
  for (xmlNode* node = xmlDocGetRootElement(doc)->children; node != nullptr; node = node->next) {
    if (!isElement(node, "Paper-size")) continue;
    auto width = parseLength(attribute(node, "width"));
    auto height = parseLength(attribute(node, "height"));
    const std::string id = attribute(node, "id");
    if (id.empty() || !width || !height || *width <= 0 || *height <= 0) continue;
    const std::string w = attribute(node, "width");
    PaperEntry entry{id, attribute(node, "pwg_size"), *width, *height,
                     w.size() >= 2 && w.substr(w.size() - 2) == "in"};
    if (PaperEntry* known = const_cast<PaperEntry*>(paperOf(id)))
      *known = entry;
    else
      papers_.push_back(entry);
  }
  xmlFreeDoc(doc);
}

void SheetDatabase::readTemplates(const std::string& path, std::string_view xml) {
  void* parsed = nullptr;
  if (parseFailed(path, xml, parsed)) return;
  auto* doc = static_cast<xmlDocPtr>(parsed);
  xmlNode* root = xmlDocGetRootElement(doc);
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
  xmlFreeDoc(doc);
  for (SheetTemplate& sheet : read) add(std::move(sheet));
}

void SheetDatabase::add(SheetTemplate sheet) {
  const std::string name = fold(sheet.name());
  for (const SheetTemplate& have : sheets_)
    if (fold(have.name()) == name) return;
  sheets_.push_back(std::move(sheet));
}

void SheetDatabase::resolveAliases() {
  // An alias may name another alias: each pass resolves those whose
  // original is there, until a pass resolves none.
  for (bool progress = true; progress && !aliases_.empty();) {
    progress = false;
    std::vector<SheetTemplate> pending;
    pending.swap(aliases_);
    for (SheetTemplate& alias : pending) {
      const SheetTemplate* original = nullptr;
      const std::string wanted = fold(alias.brand + " " + alias.equivOf);
      for (const SheetTemplate& sheet : sheets_)
        if (fold(sheet.name()) == wanted) original = &sheet;
      if (original == nullptr) {
        aliases_.push_back(std::move(alias));
        continue;
      }
      SheetTemplate sheet = *original;
      sheet.part = alias.part;
      sheet.equivOf = alias.equivOf;
      if (!alias.description.empty()) sheet.description = alias.description;
      sheet.file = alias.file;
      sheet.line = alias.line;
      add(std::move(sheet));
      progress = true;
    }
  }
  for (SheetTemplate& alias : aliases_) {
    const std::string original = alias.brand + " " + alias.equivOf;
    std::string why = "an alias of " + original + ", which is not there";
    for (std::size_t i = 0; i < refused_.size(); ++i)
      if (fold(refused_[i].templateName) == fold(original)) {
        why = "an alias of " + original + ", " + refused_[i].message;
        break;
      }
    refused_.push_back({alias.file, alias.line, alias.name(), why});
  }
  aliases_.clear();
}

void SheetDatabase::addFile(const std::string& path, std::string_view xml) {
  readTemplates(path, xml);
  resolveAliases();
}

void SheetDatabase::addBuiltIns() {
  SheetDatabase builtIns;
  builtIns.readTemplates(std::string(kBuiltInFile), kBuiltInXml);
  for (SheetTemplate& sheet : builtIns.sheets_) add(std::move(sheet));
}

SheetDatabase SheetDatabase::builtIn() {
  SheetDatabase db;
  db.addBuiltIns();
  return db;
}

SheetDatabase SheetDatabase::load(const std::vector<std::string>& dirs) {
  namespace fs = std::filesystem;
  SheetDatabase db;
  for (const std::string& dir : dirs) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() == ".xml" || p.extension() == ".template") files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    auto read = [&](const fs::path& p, std::string& text) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      if (!in.good() && !in.eof()) return false;
      text = all.str();
      return in.is_open() && !in.bad();
    };
    std::string text;
    const fs::path paperFile = fs::path(dir) / "paper-sizes.xml";
    if (fs::exists(paperFile, ec)) {
      if (read(paperFile, text))
        db.readPaperFile(paperFile.string(), text);
      else
        db.problems_.push_back({paperFile.string(), 0, {}, "cannot be read"});
    }
    for (const fs::path& p : files) {
      const std::string name = p.filename().string();
      if (name == "paper-sizes.xml" || name == "categories.xml" || name == "vendors.xml") continue;
      if (!read(p, text)) {
        db.problems_.push_back({p.string(), 0, {}, "cannot be read"});
        continue;
      }
      db.readTemplates(p.string(), text);
    }
  }
  db.resolveAliases();
  db.addBuiltIns();
  return db;
}

SheetLookup SheetDatabase::find(std::string_view name) const {
  SheetLookup result;
  const std::string wanted = fold(name);
  if (wanted.empty()) return result;
  std::vector<const SheetTemplate*> byPart;
  for (const SheetTemplate& sheet : sheets_) {
    if (fold(sheet.name()) == wanted) {
      result.kind = SheetLookup::Kind::Found;
      result.sheet = &sheet;
      return result;
    }
    if (fold(sheet.part) == wanted) byPart.push_back(&sheet);
  }
  if (byPart.size() == 1) {
    result.kind = SheetLookup::Kind::Found;
    result.sheet = byPart.front();
    return result;
  }
  if (byPart.size() > 1) {
    result.kind = SheetLookup::Kind::Ambiguous;
    for (const SheetTemplate* sheet : byPart) result.candidates.push_back(sheet->name());
    return result;
  }
  for (const TemplateProblem& problem : refused_) {
    const std::string refusedName = fold(problem.templateName);
    const std::string part = refusedName.substr(refusedName.find(' ') + 1);
    if (refusedName == wanted || part == wanted) {
      result.kind = SheetLookup::Kind::Broken;
      result.problem = problem;
      return result;
    }
  }
  for (const auto& [part, problem] : brokenParts_) {
    const std::string folded = fold(part);
    if (folded == wanted ||
        (wanted.size() > folded.size() && wanted.substr(wanted.size() - folded.size()) == folded &&
         wanted[wanted.size() - folded.size() - 1] == ' ')) {
      result.kind = SheetLookup::Kind::Broken;
      result.problem = problem;
      return result;
    }
  }

  // Near matches: the part alone when the name begins with a brand.
  std::string part = wanted;
  for (const SheetTemplate& sheet : sheets_) {
    const std::string brand = fold(sheet.brand) + " ";
    if (wanted.size() > brand.size() && wanted.compare(0, brand.size(), brand) == 0) {
      part = wanted.substr(brand.size());
      break;
    }
  }
  std::vector<std::pair<std::size_t, const SheetTemplate*>> near;
  for (const SheetTemplate& sheet : sheets_) {
    const std::string theirs = fold(sheet.part);
    std::size_t d = distance(part, theirs);
    if (part.size() >= 3 && theirs.find(part) != std::string::npos) d = std::min<std::size_t>(d, 1);
    const std::size_t allowed = part.size() <= 3 ? 1 : 2;
    if (d <= allowed) near.push_back({d, &sheet});
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return naturalLess(a.second->name(), b.second->name());
  });
  for (std::size_t i = 0; i < near.size() && i < 10; ++i)
    result.candidates.push_back(near[i].second->name());
  return result;
}

std::vector<const SheetTemplate*> SheetDatabase::list(std::string_view word) const {
  const std::string wanted = fold(word);
  std::vector<const SheetTemplate*> out;
  for (const SheetTemplate& sheet : sheets_) {
    if (!wanted.empty() && fold(sheet.brand).find(wanted) == std::string::npos &&
        fold(sheet.part).find(wanted) == std::string::npos &&
        fold(sheet.paperId).find(wanted) == std::string::npos &&
        fold(sheet.description).find(wanted) == std::string::npos &&
        fold(sheet.name()).find(wanted) == std::string::npos)
      continue;
    out.push_back(&sheet);
  }
  std::sort(out.begin(), out.end(), [](const SheetTemplate* a, const SheetTemplate* b) {
    if (fold(a->brand) != fold(b->brand)) return naturalLess(a->brand, b->brand);
    return naturalLess(a->part, b->part);
  });
  return out;
}

const SheetTemplate& SheetDatabase::defaultFor(const paper::PaperSize& localePaper) const {
  const bool letter = localePaper.name == "Letter";
  SheetLookup found = find(letter ? "Avery 5160" : "Avery L7160");
  if (found.sheet != nullptr) return *found.sheet;
  // The built-in ones are always there unless the database was made
  // without them (builtIn() and load() both add them).
  static const SheetDatabase fallback = builtIn();
  return *fallback.find(letter ? "Avery 5160" : "Avery L7160").sheet;
}

std::string formatSheetList(const std::vector<const SheetTemplate*>& sheets) {
  std::vector<std::array<std::string, 6>> rows;
  rows.push_back({"BRAND", "PART", "PAPER", "LABELS", "LABEL SIZE", "DESCRIPTION"});
  for (const SheetTemplate* sheet : sheets) {
    const bool inches = sheet->paper.pwg.rfind("na_", 0) == 0;
    const double unit = inches ? kPointsPerInch : kPointsPerMm;
    const std::string suffix = inches ? " in" : " mm";
    std::string size;
    if (sheet->shape == LabelShape::Round)
      size = number(sheet->width / unit) + suffix + " round";
    else
      size = number(sheet->width / unit) + " x " + number(sheet->height / unit) + suffix +
             (sheet->shape == LabelShape::Ellipse ? " ellipse" : "");
    rows.push_back({sheet->brand, sheet->part, sheet->paperId,
                    std::to_string(sheet->labelsPerSheet()), size, sheet->description});
  }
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
