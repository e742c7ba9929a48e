// Every line of every label back from the PDF: on sheets small and large,
// rectangles and an ellipse, with long names and long addresses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "labels/command/labels_command.h"
#include "labels/label_text.h"
#include "labels/sheet_layout.h"
#include "labels/sheet_template.h"
#include "mailing/label_rules.h"
#include "support/db_builder.h"
#include "support/demo_database.h"
#include "support/pdf_text.h"
#include "tool/database_source.h"

namespace vestrope::labelcommand {
namespace {

// Three sheets of the template database beside the built-in ones: a
// small rectangle, a large one with no margin, an ellipse.
constexpr const char* kSheets = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Herma" part="4100" size="A4" _description="Rectangular labels">
    <Label-rectangle id="0" width="30.48mm" height="16.93mm" round="0mm">
      <Markup-margin size="2mm"/>
      <Layout nx="6" ny="16" x0="7.5mm" y0="18.5mm" dx="32.9mm" dy="16.93mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Zweckform" part="3475" size="A4" _description="Address Labels">
    <Label-rectangle id="0" width="198.570" height="102.121" round="0">
      <Markup-margin size="0"/>
      <Layout nx="3" ny="8" x0="0" y0="12.566" dx="198.570" dy="102.121"/>
    </Label-rectangle>
  </Template>
  <Template brand="Begalabel" part="V-200" size="US-Letter" _description="Elliptical labels">
    <Label-ellipse id="0" width="2in" height="1in" waste="0.05in">
      <Layout nx="3" ny="9" x0="1in" y0="0.5in" dx="2.25in" dy="1.125in"/>
    </Label-ellipse>
  </Template>
</Glabels-templates>
)";

// Households whose names and addresses run long, as a real family's do.
testdb::TestDatabase longLines() {
  testdb::TestDatabase d;
  d.useHusbandSurname = true;
  const char* const streets[] = {"Flat 12, Rosemount Court",
                                 "141 Kingsbridge Road",
                                 "Upper Hollington-under-Wychwood",
                                 "Eastshire",
                                 "EH12 9QX",
                                 "UNITED KINGDOM"};
  // Takes the first parts of the street list, so the count may be six at most; a larger one would
  // read past the list.
  const auto address = [&d, &streets](std::int16_t ref, int parts) {
    testdb::TestAddress a;
    a.ref = ref;
    a.date = {2000, 101};
    for (int i = 0; i < parts; ++i) a.parts[static_cast<std::size_t>(i)] = streets[i];
    d.addresses.push_back(a);
  };
  // The pointer is to the newest entry and is for use at once, since adding another person may
  // move the entries.
  const auto person = [&d](std::int16_t id, const char* given, const char* surname, char sex,
                           std::int16_t marriage, std::int16_t addressRef) {
    d.persons.push_back({.id = id,
                         .surname = surname,
                         .givenNames = given,
                         .sex = sex,
                         .marriageRef = marriage,
                         .addressRef = addressRef});
    return &d.persons.back();
  };
  const auto couple = [&d](std::int16_t ref, std::int16_t husband, std::int16_t wife,
                           std::int16_t addressRef) {
    d.marriages.push_back(
        {.ref = ref, .partner1Id = husband, .partner2Id = wife, .coupleAddressRef = addressRef});
  };
  // The partners have no address reference of their own; the marriage carries it, and the first
  // label names husband and wife together.
  person(1, "HARRY WILLIAM", "BENNETT", 'M', 1, 0);
  person(2, "FLORENCE CLARA", "BENNETT", 'F', 1, 0);
  couple(1, 1, 2, 1);
  address(1, 6);
  person(3, "WILLIAM GEORGE JOHN", "FITZGERALD-HUNTINGDON", 'M', 2, 0);
  person(4, "ELLEN ELIZABETH ALICE", "FITZGERALD-HUNTINGDON", 'F', 2, 0);
  couple(2, 3, 4, 2);
  address(2, 6);
  person(5, "Alexander", "Montgomery", 'M', 3, 0);
  // This couple has two surnames to print: the wife keeps hers although useHusbandSurname is set.
  person(6, "Josephine", "Wetherington-Smythe", 'F', 3, 0)->keepsOwnSurname = true;
  couple(3, 5, 6, 3);
  address(3, 5);
  // These 34 persons are unmarried, each with an address under the same number, clear of the
  // couples' 1 to 3. The addresses vary in length: id 7 gets 4 + 1 parts, id 8 gets 4 + 2, id 9
  // gets 4 + 0.
  for (std::int16_t id = 7; id <= 40; ++id) {
    person(id, id % 2 ? "Margaret Evelyn" : "Christopher", "Oakenshaw-Pennington",
           id % 2 ? 'F' : 'M', 0, static_cast<std::int16_t>(id));
    address(static_cast<std::int16_t>(id), 4 + id % 3);
  }
  return d;
}

struct Outcome {
  int status = 0;
  std::string err;
};

// Runs the command inside the test process, from the argument parser on. argv only points into
// args, which therefore has to outlive it. A refused command line gives status 2 without a run.
Outcome run(std::vector<std::string> args) {
  std::vector<const char*> argv{"vestrope-labels"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  const LabelsArguments parsed = parseLabelsArguments(static_cast<int>(argv.size()), argv.data());
  if (!parsed.request) return {2, parsed.usageError};
  std::ostringstream out;
  std::ostringstream err;
  const int status = runLabels(*parsed.request, out, err);
  return {status, err.str()};
}

// Puts all lines into one run of words, so a long line that was broken in print still equals the
// unbroken one, while a lost, added or swapped word does not.
std::vector<std::string> wordsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
  }
  return out;
}

// Puts the extra sheets where a user's own templates lie, before a test loads the sheet database.
// The variable belongs to the whole process, so TearDown removes it for the tests that follow.
class LabelFit : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    const std::filesystem::path own = dir.path() / "config" / "libglabels" / "templates";
    std::filesystem::create_directories(own);
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement.
    std::ofstream(own / "sheets.xml") << kSheets;
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  testdb::TempDir dir;
};

// The labels' words as the rules make them, with no line broken.
std::vector<std::vector<std::string>> expectedWords(const std::filesystem::path& db,
                                                    const mailing::LabelRules& rules,
                                                    const std::string& lineTemplate) {
  // The expected text comes straight from the label rules, with no layout or PDF between, so it is
  // independent of what the printing does.
  db::Database opened;
  tool::DatabaseSource source = tool::DatabaseSource::inDirectory(db);
  EXPECT_TRUE(tool::openDatabase(source, false, false, opened));
  // Stays empty when no template is given or it does not parse; makeLabels then gets a null
  // pointer instead.
  std::optional<mailing::LabelTemplate> t;
  if (!lineTemplate.empty())
    if (auto parsed = mailing::LabelTemplate::parse(lineTemplate)) t = std::move(*parsed);
  mailing::LabelRules r = rules;
  r.living.today = mailing::todayDate();
  // The order by id matters: label n of the PDF is later compared with entry n - 1 of this list.
  const mailing::LabelSet set =
      mailing::makeLabels(opened, exporting::ExportOrder::byId, r, t ? &*t : nullptr, nullptr);
  std::vector<std::vector<std::string>> out;
  for (const mailing::Label& label : set.labels) out.push_back(wordsOf(label.lines));
  return out;
}

// For each case the command prints a PDF and its words are read back with their boxes. Each word
// is put into the label it lies in and checked against that label's text area; then each label's
// words, in reading order, are compared with expectedWords.
TEST_F(LabelFit, EveryLineOfEveryLabelIsPrintedInsideItsLabel) {
  const std::filesystem::path family = dir.path() / "family";
  std::filesystem::create_directories(family);
  const std::filesystem::path demo = dir.path() / "demo";
  ASSERT_TRUE(testdb::writeDatabase(family, longLines(), 1));
  const auto made = demo::createDemoDatabase(demo);
  ASSERT_TRUE(made) << made.fault().reason;
  ASSERT_EQ(made->result, demo::DemoResult::created) << made->message;
  // The doubled backslash leaves a backslash and an n in the argument, which the template takes as
  // a line break. This makes up to ten lines: the name, six address parts and three more.
  const std::string ten =
      "{given} {surname}\\n{address1}\\n{address2}\\n{address3}\\n{address4}\\n"
      "{address5}\\n{address6}\\nRef. {id}\\nKey {id}\\nCopy {id}";
  const std::string nine =
      "{title} {given} {surname}\\n{address1}\\n{address2}\\n{address3}\\n{address4}\\n"
      "{address5}\\n{address6}\\nRef. {id}\\nKey {id}";
  struct Case {
    const char* sheet;
    std::filesystem::path db;
    bool both;
    std::string lineTemplate;
  };
  // The label 16.93 mm tall gets a template of only four lines, since a full address does not fit
  // on it, as the next test shows.
  const Case cases[] = {
      {"5160", demo, false, ""},
      {"5160", family, false, ""},
      {"5160", family, true, ""},
      {"L7160", family, true, ""},
      {"L7160", family, false, ten},
      {"Herma 4100", family, false, "{given}\\n{address2}\\n{address5}\\n{address6}"},
      {"Zweckform 3475", family, false, nine},
      {"Begalabel V-200", family, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + (c.both ? " --names both " : " ") + c.lineTemplate);
    const std::filesystem::path pdf = dir.path() / "labels.pdf";
    // The deceased are included here and in the rules below; the two have to agree, or the
    // expected labels could differ from the printed ones.
    std::vector<std::string> args{"-d",    c.db.string(), "--include-deceased", "--sheet",
                                  c.sheet, "-o",          pdf.string()};
    if (c.both) args.insert(args.end(), {"--names", "both"});
    if (!c.lineTemplate.empty()) args.insert(args.end(), {"--template", c.lineTemplate});
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // nothing left out, nothing cut

    mailing::LabelRules rules;
    rules.names = c.both ? mailing::CoupleNames::both : mailing::CoupleNames::husband;
    rules.living.includeDeceased = true;
    const auto expected = expectedWords(c.db, rules, c.lineTemplate);
    // With no expected labels the comparisons below would prove nothing.
    ASSERT_FALSE(expected.empty());

    const labels::SheetDatabase sheets = labels::SheetDatabase::load(labels::defaultTemplateDirs());
    // The reference leads into the sheet database, so sheets has to stay alive while it is used.
    // The run above has already accepted this name.
    const labels::SheetTemplate& sheet = *sheets.find(c.sheet).sheet;
    const int per = labels::placesPerSheet(sheet);
    // Each word into the label it lies in, inside that label's area.
    std::map<int, std::vector<support::PdfWord>> byLabel;
    for (const support::PdfWord& w : support::pdfWords(pdf)) {
      // The centre chooses the label and the edges are tested afterwards, so a word that sticks
      // out a little is reported against its own label.
      const double cx = (w.xMin + w.xMax) / 2;
      const double cy = (w.yMin + w.yMax) / 2;
      int place = 0;
      // Places count from 1, so 0 means none found. Where labels touch, a centre on the shared
      // edge goes to the lower number.
      for (int n = 1; n <= per && place == 0; ++n) {
        const paper::Rect b = labels::placeRect(sheet, n);
        if (cx >= b.x && cx <= b.x + b.width && cy >= b.y && cy <= b.y + b.height) place = n;
      }
      ASSERT_NE(place, 0) << w.text << " outside every label";
      const labels::LabelArea area = labels::labelArea(sheet, place);
      const paper::Rect& a = area.box;
      const double slack = 0.3;  // pdftotext's rounding
      if (area.area == paper::TextArea::Ellipse) {
        // Each corner is measured from the centre in half axes. With half axes of 60 and 30, slack
        // left aside, a corner 36 across and 24 down gives 0.6 and 0.8, and 0.36 + 0.64 = 1 lies
        // just on the edge. Four corners inside mean that the whole box is inside.
        for (double x : {w.xMin, w.xMax})
          for (double y : {w.yMin, w.yMax}) {
            const double u = (x - a.x - a.width / 2) / (a.width / 2 + slack);
            const double v = (y - a.y - a.height / 2) / (a.height / 2 + slack);
            EXPECT_LE(u * u + v * v, 1.0) << w.text << " beyond the ellipse of " << place;
          }
      } else {
        EXPECT_GE(w.xMin, a.x - slack) << w.text;
        EXPECT_GE(w.yMin, a.y - slack) << w.text;
        EXPECT_LE(w.xMax, a.x + a.width + slack) << w.text;
        EXPECT_LE(w.yMax, a.y + a.height + slack) << w.text;
      }
      // Numbers run on over the pages: with 24 places to a sheet, place 3 of page 2 is label 27.
      byLabel[(w.page - 1) * per + place].push_back(w);
    }
    ASSERT_EQ(byLabel.size(), expected.size());
    for (auto& [label, words] : byLabel) {
      // Line by line from the top, each line from the left.
      std::stable_sort(words.begin(), words.end(), [](const auto& p, const auto& q) {
        // Tops within 1 of each other count as the same line, so that small differences in height
        // do not reorder its words.
        if (std::abs(p.yMin - q.yMin) > 1) return p.yMin < q.yMin;
        return p.xMin < q.xMin;
      });
      std::vector<std::string> read;
      for (const support::PdfWord& w : words) read.push_back(w.text);
      EXPECT_EQ(read, expected[static_cast<std::size_t>(label - 1)]) << "label " << label;
    }
  }
}

TEST_F(LabelFit, ALineThatCannotBePrintedIsNamedWithoutBeingAsked) {
  const std::filesystem::path family = dir.path() / "family";
  std::filesystem::create_directories(family);
  ASSERT_TRUE(testdb::writeDatabase(family, longLines(), 1));
  // Eight lines and more on a label 17 mm tall: some cannot be held.
  const Outcome r =
      run({"-d", family.string(), "--sheet", "Herma 4100", "-o", (dir.path() / "h.pdf").string()});
  // Lines left out do not make the run fail: the status is 0, and the message appears although -v
  // was not given. The lines go from the bottom, here the last three of six address parts.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("vestrope-labels: label 1, Mr. & Mrs. HARRY WILLIAM BENNETT: 3 lines left "
                       "out: Eastshire / EH12 9QX / UNITED KINGDOM\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vestrope::labelcommand
