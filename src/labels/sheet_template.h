#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "paper/paper_size.h"

// Label sheets as the label template database describes them: XML files
// of <Template> elements (brand, part, paper size, one label shape with
// its markup margin and one or more <Layout>s), read with libxml2. Every
// length is kept in points.
namespace vestrope::labels {

enum class LabelShape { Rectangle, Round, Ellipse };

// One grid of labels: nx across, ny down, the first label's top-left at
// (x0, y0), the next across dx further, the next down dy further.
struct LabelGrid {
  int nx = 0;
  int ny = 0;
  double x0 = 0;
  double y0 = 0;
  double dx = 0;
  double dy = 0;
};

// A label's top-left corner on its sheet.
struct LabelPlace {
  double x = 0;
  double y = 0;
};

// No real sheet has more labels (the database's most is 270).
inline constexpr int kMostLabelsPerSheet = 1000;

struct SheetTemplate {
  std::string brand;        // "Avery"
  std::string part;         // "L7160"
  std::string description;  // "Mailing labels"
  std::string equivOf;      // "7160" when the entry is an alias of that part
  std::string paperId;      // the database's paper id: "A4", "US-Letter", "Other"
  paper::PaperSize paper;   // its size and PWG media name
  LabelShape shape = LabelShape::Rectangle;
  double width = 0;  // the label's outer box (a round label: its diameter)
  double height = 0;
  double cornerRadius = 0;  // a rectangle's rounded corners
  double markupMargin = 0;  // text keeps this far inside the label's edge
  std::vector<LabelGrid> layouts;
  // The labels' corners in place order (sheet_layout.h), worked out once
  // when the sheet is read.
  std::vector<LabelPlace> places;
  std::string file;  // where it was read; "built-in" for the built-in ones
  int line = 0;

  std::string name() const { return brand + " " + part; }
  int labelsPerSheet() const;
};

// Something of the database that could not be used: a file that cannot
// be read or parsed (templateName empty), or one template refused (no
// labels, a label larger than its paper, a bad length, an unknown paper
// size, an alias of a part that is not there, a CD label, whose text
// would have to go round its hole, labels off the paper or more of them
// than kMostLabelsPerSheet).
struct TemplateProblem {
  std::string file;
  int line = 0;  // the parser's line, 0 when there is none
  std::string templateName;
  std::string message;
};

// "File:LINE: TEMPLATE: MESSAGE", as a warning or error shows it.
std::string describe(const TemplateProblem& problem);

// Reads a length: a number and a unit of pt, in, mm, cm or pc (blanks
// between allowed; no unit is points). Empty when it is none.
std::optional<double> parseLength(std::string_view text);

// Where the templates are looked for, in this order: the user's own
// (XDG_CONFIG_HOME, else ~/.config, then libglabels/templates), then
// libglabels-3.0/templates under each of XDG_DATA_DIRS (else
// /usr/local/share and /usr/share).
std::vector<std::string> defaultTemplateDirs();

struct SheetLookup {
  enum class Kind { Found, Ambiguous, Broken, Unknown };
  Kind kind = Kind::Unknown;
  const SheetTemplate* sheet = nullptr;    // Found
  std::vector<std::string> candidates;     // Ambiguous: every brand's name; Unknown: near matches
  std::optional<TemplateProblem> problem;  // Broken: why the name cannot be used
};

class SheetDatabase {
 public:
  // An empty database, knowing the common paper ids.
  SheetDatabase();

  // Reads every template file (*.xml and *.template; the paper, category
  // and vendor files are not templates) of each directory, in order; a
  // directory that is not there is passed over. A sheet named twice is
  // taken from the first directory that has it (the user's own come
  // first). Then the built-in sheets are added where no file named them.
  // Paper ids are taken from a paper-sizes.xml beside the templates, else
  // from a built-in table of the common ones.
  static SheetDatabase load(const std::vector<std::string>& dirs);
  // The built-in sheets alone: Avery 5160 to 5164 (US Letter), L7160 to
  // L7163 and L7165 (A4).
  static SheetDatabase builtIn();

  // Reads one file's text as if it were in the database (for tests and
  // the user's single files).
  void addFile(const std::string& path, std::string_view xml);

  // "Avery 5160", "avery 5160" or "5160" (the brand may be left out when
  // one brand has the part); blanks and case do not count, nor do blanks
  // and hyphens between brand and part ("Avery-L7160", "herma4100"); a
  // maker's other brand name finds its sheets ("Avery Zweckform 3475").
  SheetLookup find(std::string_view name) const;
  // The sheets whose brand, part, paper or description holds `word`
  // (every sheet when empty), case aside, sorted by brand and part.
  std::vector<const SheetTemplate*> list(std::string_view word = {}) const;
  // The sheet the locale's paper calls for: Avery L7160 on A4, Avery 5160
  // on Letter.
  const SheetTemplate& defaultFor(const paper::PaperSize& localePaper) const;

  const std::vector<SheetTemplate>& sheets() const { return sheets_; }
  // Files that could not be read or parsed: each is a warning to show,
  // the other files' sheets being still there.
  const std::vector<TemplateProblem>& problems() const { return problems_; }
  // Templates refused one by one (a CD label among them): find() says so
  // when one is chosen; they need no warning otherwise.
  const std::vector<TemplateProblem>& refused() const { return refused_; }

  // A paper id of the database ("A4", "US-Letter"), its PWG name's
  // prefix ("iso_a4") and size.
  struct PaperEntry {
    std::string id;
    std::string pwgPrefix;
    double widthPt;
    double heightPt;
    bool inches;
  };

 private:
  // True (and the problem kept) when the text is not well-formed XML;
  // else `parsed` holds the parsed document.
  bool parseFailed(const std::string& path, std::string_view xml, void*& parsed);
  void readPaperFile(const std::string& path, std::string_view xml);
  void readTemplates(const std::string& path, std::string_view xml);
  void add(SheetTemplate sheet);
  void resolveAliases();
  void addBuiltIns();
  const PaperEntry* paperOf(std::string_view id) const;
  const SheetTemplate* findLoosely(std::string_view name,
                                   std::vector<const SheetTemplate*>& parts) const;

  std::vector<SheetTemplate> sheets_;
  // Each sheet's index in sheets_ by its folded name: the database holds
  // thousands, and every one read or resolved is looked up.
  std::unordered_map<std::string, std::size_t> byName_;
  std::vector<SheetTemplate> aliases_;
  std::vector<TemplateProblem> problems_;
  std::vector<TemplateProblem> refused_;
  std::vector<std::pair<std::string, TemplateProblem>> brokenParts_;
  std::vector<PaperEntry> papers_;
};

// The listing of --list-sheets: one line a sheet, in aligned columns:
// brand, part, paper, labels per sheet, label size, description.
std::string formatSheetList(const std::vector<const SheetTemplate*>& sheets);

}  // namespace vestrope::labels
