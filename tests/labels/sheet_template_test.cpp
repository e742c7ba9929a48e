/*
 * Feeds template XML to SheetDatabase and checks the sheets, refusals and warnings that come out.
 * Text goes in through addFile under a name that later messages repeat, and directories go in
 * through load, where earlier ones win and the built-in sheets fill the gaps. A template that is
 * read but cannot be used is kept in refused() and explained when find is asked for it, while a
 * file that cannot be read properly is reported in problems(). find answers Found, Broken,
 * Ambiguous or Unknown, and list with formatSheetList gives the table for people.
 */
#include "labels/sheet_template.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace vestrope::labels {
namespace {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

// One file of each kind of template the database holds, and each kind it
// must refuse.
constexpr std::string_view kFixture = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Test" part="TWO" size="A4" _description="Two grids">
    <Meta category="label"/>
    <Label-rectangle id="0" width="2in" height="1in" round="1 mm">
      <Markup-margin size="0.25cm"/>
      <Layout nx="1" ny="3" x0="10mm" y0="20mm" dx="0" dy="30mm"/>
      <Layout nx="1" ny="3" x0="110mm" y0="20mm" dx="0" dy="30mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Test" part="TWO-C" equiv="TWO-B"/>
  <Template brand="Test" part="TWO-B" equiv="TWO"/>
  <Template brand="Test" part="DOT" size="US-Letter" description="Round">
    <Label-round id="0" radius="3pc">
      <Layout nx="2" ny="2" x0="1in" y0="1in" dx="2in" dy="2in"/>
    </Label-round>
  </Template>
  <Template brand="Test" part="EGG" size="Other" width="100mm" height="50mm">
    <Label-ellipse id="0" width="80mm" height="40mm">
      <Layout nx="1" ny="1" x0="10mm" y0="5mm"/>
    </Label-ellipse>
  </Template>
  <Template brand="Test" part="CD" size="A4">
    <Label-cd id="0" radius="58mm" hole="20mm">
      <Layout nx="1" ny="2" x0="10mm" y0="10mm" dx="0" dy="130mm"/>
    </Label-cd>
  </Template>
  <Template brand="Test" part="NONE" size="A4">
    <Label-rectangle id="0" width="50mm" height="20mm">
      <Layout nx="0" ny="3" x0="0" y0="0" dx="0" dy="0"/>
    </Label-rectangle>
  </Template>
  <Template brand="Test" part="HUGE" size="A4">
    <Label-rectangle id="0" width="220mm" height="20mm">
      <Layout nx="1" ny="1"/>
    </Label-rectangle>
  </Template>
  <Template brand="Test" part="BADUNIT" size="A4">
    <Label-rectangle id="0" width="5ft" height="20mm">
      <Layout nx="1" ny="1"/>
    </Label-rectangle>
  </Template>
  <Template brand="Test" part="NOPAPER" size="Tabloid">
    <Label-rectangle id="0" width="50mm" height="20mm">
      <Layout nx="1" ny="1"/>
    </Label-rectangle>
  </Template>
  <Template brand="Test" part="ORPHAN" equiv="GONE"/>
  <Template brand="Test" part="CD-B" equiv="CD"/>
</Glabels-templates>
)";

// Starts from an empty database, so counts and lookups see only the templates above, without the
// built-in sheets.
SheetDatabase fixture() {
  SheetDatabase db;
  db.addFile("fixture.xml", kFixture);
  return db;
}

TEST(SheetTemplate, LengthsInEveryUnitAreKeptInPoints) {
  // A bare number is in points, and spaces around the number or before the unit are allowed. The
  // conversions meet at one inch: 25.4 mm, 2.54 cm and 6 picas of 12 pt are all 72 pt.
  const std::pair<const char*, double> good[] = {
      {"72", 72},     {"72pt", 72},   {"0 pt", 0}, {"1in", 72},     {"1 in", 72},
      {"25.4mm", 72}, {"2.54cm", 72}, {"6pc", 72}, {" 0.5in ", 36},
  };
  for (const auto& [text, points] : good) {
    SCOPED_TRACE(text);
    auto value = parseLength(text);
    ASSERT_TRUE(value);
    EXPECT_NEAR(*value, points, 1e-9);
  }
  // A unit without a number, an unknown unit and a number with two decimal points are refused, not
  // read as far as they make sense.
  for (const char* bad : {"", "in", "5ft", "1.5.5mm", "abc"}) EXPECT_FALSE(parseLength(bad)) << bad;
}

TEST(SheetTemplate, ShapesLayoutsAndAliasesAreRead) {
  const SheetDatabase db = fixture();
  // The fixture holds seven templates that are refused, yet problems() is empty: a refusal
  // concerns one template and is not a warning about the file.
  EXPECT_TRUE(db.problems().empty());

  const SheetTemplate* two = db.find("Test TWO").sheet;
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->paperId, "A4");
  EXPECT_EQ(two->paper.pwg, "iso_a4_210x297mm");
  EXPECT_EQ(two->shape, LabelShape::Rectangle);
  EXPECT_DOUBLE_EQ(two->width, 144);
  EXPECT_DOUBLE_EQ(two->height, 72);
  // Written as "1 mm" with a space in the fixture.
  EXPECT_NEAR(two->cornerRadius, kPointsPerMm, 1e-9);
  EXPECT_NEAR(two->markupMargin, 2.5 * kPointsPerMm, 1e-9);
  ASSERT_EQ(two->layouts.size(), 2U);
  EXPECT_NEAR(two->layouts[1].x0, 110 * kPointsPerMm, 1e-9);
  // The count is summed over both Layouts, 3 + 3.
  EXPECT_EQ(two->labelsPerSheet(), 6);
  // The line of the Template element, counted from 1 with the XML declaration as the first line.
  EXPECT_EQ(two->line, 3);

  // An alias is the original's sheet under its own part.
  const SheetTemplate* alias = db.find("Test TWO-B").sheet;
  ASSERT_NE(alias, nullptr);
  // Only the part is stored, since the alias shares the brand of its original.
  EXPECT_EQ(alias->equivOf, "TWO");
  EXPECT_EQ(alias->description, "Two grids");
  EXPECT_EQ(alias->labelsPerSheet(), 6);
  EXPECT_DOUBLE_EQ(alias->width, two->width);
  // An alias of an alias, written before it is.
  EXPECT_EQ(db.find("TWO-C").sheet->labelsPerSheet(), 6);

  const SheetTemplate* dot = db.find("DOT").sheet;
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->shape, LabelShape::Round);
  // A round label gives its size as the diameter: a radius of 3 picas is 36 pt, so 72 pt across.
  EXPECT_DOUBLE_EQ(dot->width, 72);
  EXPECT_DOUBLE_EQ(dot->height, 72);
  EXPECT_EQ(dot->paper.pwg, "na_letter_8.5x11in");
  // This template spells the attribute description, TWO spells it _description, and both are read.
  EXPECT_EQ(dot->description, "Round");

  const SheetTemplate* egg = db.find("EGG").sheet;
  ASSERT_NE(egg, nullptr);
  EXPECT_EQ(egg->shape, LabelShape::Ellipse);
  // A paper of size Other gets a name made from its own measures, which then stand in for a
  // standard PWG size.
  EXPECT_EQ(egg->paper.pwg, "custom_100x50mm_100x50mm");
  EXPECT_NEAR(egg->paper.widthPt, 100 * kPointsPerMm, 1e-9);
}

// A refused template can still be looked up: the answer is Broken with a problem naming the
// template, file and line, which differs from the Unknown of a mistyped name.
TEST(SheetTemplate, RefusedTemplatesSayWhyWhenChosen) {
  const SheetDatabase db = fixture();
  // HUGE is 220 mm wide on 210 mm paper, and NONE has nx = 0. CD-B takes over the reason of the
  // sheet it points at, so its message names the CD label and not merely a failed alias.
  const std::pair<const char*, const char*> refused[] = {
      {"Test CD", "CD label"},
      {"Test NONE", "no labels"},
      {"Test HUGE", "larger than its paper"},
      {"Test BADUNIT", "a bad length width=\"5ft\""},
      {"Test NOPAPER", "unknown paper size \"Tabloid\""},
      {"Test ORPHAN", "alias of Test GONE, which is not there"},
      {"Test CD-B", "alias of Test CD, a CD label"},
  };
  for (const auto& [name, reason] : refused) {
    SCOPED_TRACE(name);
    SheetLookup found = db.find(name);
    EXPECT_EQ(found.kind, SheetLookup::Kind::Broken);
    // The problem is read through the optional below, so the test must stop here if it is empty.
    ASSERT_TRUE(found.problem);
    EXPECT_EQ(found.problem->templateName, name);
    EXPECT_EQ(found.problem->file, "fixture.xml");
    EXPECT_GT(found.problem->line, 0);
    EXPECT_NE(found.problem->message.find(reason), std::string::npos) << found.problem->message;
  }
  // Seven refused and five usable account for all twelve templates of the fixture; aliases count
  // as sheets of their own.
  EXPECT_EQ(db.refused().size(), std::size(refused));
  EXPECT_EQ(db.list("Test").size(), 5U);
}

TEST(SheetTemplate, GridsAndPapersNoSheetHasAreRefusedWithTheirLine) {
  // A label of 1 mm fits any paper here, so a refusal comes from the grid or the paper, not the
  // label's size.
  const std::string label = R"(<Label-rectangle id="0" width="1mm" height="1mm">)";
  std::string many;
  // Each Layout claims 100,000,000 labels, which fits a 32-bit int, but 22 of them make
  // 2,200,000,000, just over its limit of 2,147,483,647. The sum therefore needs a wider type, or
  // the message would show a wrong count.
  for (int i = 0; i < 22; ++i)
    many += R"(<Layout nx="10000" ny="10000" x0="0" y0="0" dx="0" dy="0"/>)";
  struct Case {
    std::string paper;
    std::string layouts;
    const char* says;
  };
  // With nx = 3 and dx = 1e308 the last column is at 2e308, beyond the largest double, so the
  // position becomes infinite and must still count as off the paper. In the 300 mm case the last
  // label begins below the 297 mm page. A paper of 1e308in overflows when converted to points,
  // while 1e9mm stays finite and is refused all the same.
  const Case cases[] = {
      {R"(size="A4")", R"(<Layout nx="200" ny="200" dx="1mm" dy="1mm"/>)",
       "40000 labels on one sheet, more than any has (1000 at most)"},
      {R"(size="A4")", many, "2200000000 labels on one sheet"},
      {R"(size="A4")", R"(<Layout nx="3" ny="1" dx="1e308"/>)", "labels off the paper"},
      {R"(size="A4")", R"(<Layout nx="1" ny="2" dy="300mm"/>)",
       "the last of a layout of 1 x 2 begins at 0, 300 mm on 210 x 297 mm"},
      {R"(size="Other" width="1e308in" height="10in")", R"(<Layout nx="1" ny="1"/>)",
       "a paper of its own without a good width and height"},
      {R"(size="Other" width="1e9mm" height="100mm")", R"(<Layout nx="1" ny="1"/>)",
       "a paper of its own without a good width and height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    SheetDatabase db;
    db.addFile("hostile.xml", "<Glabels-templates>\n<Template brand=\"H\" part=\"P\" " + c.paper +
                                  ">\n" + label + c.layouts + "</Label-rectangle></Template>\n" +
                                  "</Glabels-templates>\n");
    const SheetLookup found = db.find("H P");
    ASSERT_EQ(found.kind, SheetLookup::Kind::Broken);
    // Seventeen characters cover the file, the line and the brand, so the form of the prefix is
    // fixed while the reason is checked apart.
    EXPECT_EQ(describe(*found.problem).substr(0, 17), "hostile.xml:2: H ");
    EXPECT_NE(found.problem->message.find(c.says), std::string::npos) << found.problem->message;
  }
  // Control characters of a template, C1 ones too, reach no terminal.
  SheetDatabase shown;
  // The bytes c2 9b are U+009B, which a terminal may take as the start of a control sequence, so
  // that with 2J it would clear the screen. The literal is split after \x9b because a hex escape
  // takes in all the hex digits that follow, and the 2 would become part of it. The part holds a
  // newline through &#10;, and the alias target is a DEL.
  shown.addFile("c1.xml",
                "<Glabels-templates><Template brand=\"B\xc2\x9b"
                "2J\" part=\"P&#10;\" "
                "size=\"A4\" description=\"D\xc2\x85\"><Label-rectangle width=\"1in\" "
                "height=\"1in\"><Layout nx=\"1\" ny=\"1\"/></Label-rectangle></Template>"
                "<Template brand=\"B\xc2\x9b\" part=\"Q\" equiv=\"\x7f\"/></Glabels-templates>");
  // A control character becomes one question mark even when it is two bytes in UTF-8, so the
  // columns stay aligned.
  EXPECT_NE(formatSheetList(shown.list()).find("B?2J   P?    A4"), std::string::npos)
      << formatSheetList(shown.list());
  EXPECT_NE(formatSheetList(shown.list()).find("D?\n"), std::string::npos);
  // The message about a missing original is cleaned as well, in the brand and in the target's
  // part.
  EXPECT_EQ(describe(shown.refused().front()),
            "c1.xml:1: B? Q: an alias of B? ?, which is not there");
  // Both numbers fit a double as written but not in points: 1e308 times 72 and 1e307 times about
  // 28.35 are infinite, so the check has to follow the conversion.
  EXPECT_FALSE(parseLength("1e308in"));
  EXPECT_FALSE(parseLength("1e307cm"));
}

TEST(SheetTemplate, ABrokenFileIsAWarningAndItsPartsSayWhereItBroke) {
  support::TempDir dir;
  ASSERT_TRUE(support::writeFile(dir / "good.xml", kFixture));
  // The mismatched end tag is on the fourth line, one below the start of the template it should
  // close.
  ASSERT_TRUE(support::writeFile(dir / "broken.xml",
                                 "<?xml version=\"1.0\"?>\n<Glabels-templates>\n"
                                 "  <Template brand=\"Test\" part=\"LOST\" size=\"A4\">\n"
                                 "  </Templat>\n</Glabels-templates>\n"));
  const SheetDatabase db = SheetDatabase::load({dir.path().string()});
  ASSERT_EQ(db.problems().size(), 1U);
  const TemplateProblem& problem = db.problems().front();
  EXPECT_EQ(problem.file, (dir / "broken.xml").string());
  // A file that does not parse reports the line where parsing stopped.
  EXPECT_EQ(problem.line, 4);
  EXPECT_NE(describe(problem).find("broken.xml:4: "), std::string::npos) << describe(problem);
  // The good file's sheets are all there.
  EXPECT_EQ(db.find("Test TWO").kind, SheetLookup::Kind::Found);
  // The template had begun before the break, so its name is remembered and find can tell what
  // became of it, instead of calling it unknown.
  SheetLookup lost = db.find("Test LOST");
  EXPECT_EQ(lost.kind, SheetLookup::Kind::Broken);
  ASSERT_TRUE(lost.problem);
  EXPECT_EQ(lost.problem->line, 4);
  EXPECT_EQ(db.find("LOST").kind, SheetLookup::Kind::Broken);
}

TEST(SheetTemplate, AHostileFileIsWarnedOfByNameAndTheOthersAreUsed) {
  support::TempDir dir;
  ASSERT_TRUE(support::writeFile(dir / "good.xml", kFixture));
  // Opening a FIFO for reading normally blocks until someone writes, so load would hang here if it
  // opened files without checking their type.
  ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
  // A link to a device that yields bytes without end; the type has to be judged by the link's
  // target.
  std::filesystem::create_symlink("/dev/zero", dir / "zero.xml");
  std::filesystem::create_directory(dir / "dir.xml");
  {
    // The inner block closes the stream, so its text is on disk before the file is resized.
    std::ofstream big(dir / "big.xml");
    big << "<Glabels-templates>";
  }
  // Grows the file to 5,242,880 bytes, above the limit of 4 MB. The filling is zero bytes, which
  // is not XML, so the message expected below also shows that size is checked before content.
  std::filesystem::resize_file(dir / "big.xml", 5 << 20);
  // Each brand would expand to 3,000 characters from a few bytes. The file is refused for
  // declaring an entity at all, whatever its expanded size.
  std::string entities =
      "<!DOCTYPE t [<!ENTITY e \"" + std::string(1000, 'x') + "\">]>\n<Glabels-templates>\n";
  for (int i = 0; i < 100; ++i)
    entities += "<Template brand=\"&e;&e;&e;\" part=\"E" + std::to_string(i) + "\"/>\n";
  ASSERT_TRUE(support::writeFile(dir / "entities.xml", entities + "</Glabels-templates>\n"));
  // A chain of aliases, each of the next, the sheet at its end last.
  std::string chain = "<Glabels-templates>\n";
  // A0 leads to A1 and so on up to A20000, which leads to TWO. Resolving with one nested call for
  // each link would need some 20,000 levels of stack.
  constexpr int kLinks = 20000;
  for (int i = 0; i < kLinks; ++i)
    chain += "<Template brand=\"C\" part=\"A" + std::to_string(i) + "\" equiv=\"A" +
             std::to_string(i + 1) + "\"/>\n";
  // The part number is written out here, so it must change together with kLinks or the chain loses
  // its end.
  chain += R"(<Template brand="C" part="A20000" equiv="TWO"/>)";
  chain +=
      "\n<Template brand=\"C\" part=\"TWO\" size=\"A4\"><Label-rectangle width=\"1in\" "
      "height=\"1in\"><Layout nx=\"2\" ny=\"1\" dx=\"1in\"/></Label-rectangle>"
      "</Template>\n";
  ASSERT_TRUE(support::writeFile(dir / "chain.xml", chain + "</Glabels-templates>\n"));

  const SheetDatabase db = SheetDatabase::load({dir.path().string()});
  std::vector<std::string> said;
  // Only the file name is kept, because the directory is a temporary one.
  for (const TemplateProblem& problem : db.problems())
    said.push_back(std::filesystem::path(problem.file).filename().string() + ": " +
                   problem.message);
  // Directory entries come in no set order, so the messages are sorted before the comparison.
  std::sort(said.begin(), said.end());
  const std::vector<std::string> expected = {
      "big.xml: is larger than 4 MB, more than a template file holds",
      "dir.xml: is not a regular file",
      "entities.xml: declares entities, which a template file has no need of",
      "fifo.xml: is not a regular file",
      "zero.xml: is not a regular file",
  };
  EXPECT_EQ(said, expected);
  EXPECT_EQ(db.find("Test TWO").kind, SheetLookup::Kind::Found);
  const SheetLookup first = db.find("C A0");
  ASSERT_EQ(first.kind, SheetLookup::Kind::Found);
  // Two labels, not six: good.xml also has a part TWO, but under the brand Test, and an alias
  // stays within its own brand.
  EXPECT_EQ(first.sheet->labelsPerSheet(), 2);
  // equivOf names the next link as written, not the sheet at the end of the chain.
  EXPECT_EQ(first.sheet->equivOf, "A1");
}

TEST(SheetTemplate, TheUsersOwnTemplatesComeFirstAndTheBuiltInsFillIn) {
  support::TempDir user;
  support::TempDir system;
  // The same brand and part as a sheet in the system directory and a built-in one, told apart by
  // its description. Its root element carries a namespace, which must not hide the templates.
  ASSERT_TRUE(support::writeFile(user / "Avery_5160.template", R"(<?xml version="1.0"?>
<Glabels-templates xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Avery" part="5160" size="US-Letter" description="Mine">
    <Label-rectangle id="0" width="2.5in" height="1in">
      <Layout nx="3" ny="10" x0="0.2in" y0="0.5in" dx="2.75in" dy="1in"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)"));
  // Defines a paper that the templates file beside it uses by its id, so sizes found in one file
  // have to be known to another.
  ASSERT_TRUE(support::writeFile(system / "paper-sizes.xml", R"(<Glabels-paper-sizes>
  <Paper-size id="Half" _name="Half" pwg_size="na_half" width="5.5in" height="8.5in"/>
</Glabels-paper-sizes>)"));
  ASSERT_TRUE(support::writeFile(system / "test-templates.xml", R"(<Glabels-templates>
  <Template brand="Avery" part="5160" size="US-Letter" _description="Address Labels">
    <Label-rectangle id="0" width="2.625in" height="1in">
      <Layout nx="3" ny="10" x0="0.15625in" y0="0.5in" dx="2.78125in" dy="1in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Test" part="H1" size="Half">
    <Label-rectangle id="0" width="2in" height="1in">
      <Layout nx="2" ny="2" x0="0.5in" y0="0.5in" dx="2.5in" dy="2in"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>)"));
  // The order of the list is the order of preference. The directory that does not exist is passed
  // over without a problem.
  const SheetDatabase db = SheetDatabase::load(
      {user.path().string(), (system / "missing").string(), system.path().string()});
  EXPECT_TRUE(db.problems().empty());
  // The user's copy wins; the later one with the same name is neither added nor reported as a
  // problem.
  EXPECT_EQ(db.find("Avery 5160").sheet->description, "Mine");
  const SheetTemplate* half = db.find("H1").sheet;
  ASSERT_NE(half, nullptr);
  // The name from the file has no measures, so the width and height are appended to it.
  EXPECT_EQ(half->paper.pwg, "na_half_5.5x8.5in");
  // No file named L7160: the built-in one is there.
  const SheetTemplate* l7160 = db.find("L7160").sheet;
  ASSERT_NE(l7160, nullptr);
  EXPECT_EQ(l7160->file, "built-in");
}

// Compares the built-in sheets with the installed glabels files, and is skipped where those are
// absent.
TEST(SheetTemplate, BuiltInSheetsHaveTheDatabasesNumbers) {
  const std::filesystem::path installed = "/usr/share/libglabels-3.0/templates";
  if (!std::filesystem::exists(installed / "avery-us-templates.xml"))
    GTEST_SKIP() << "the template database is not installed";
  const SheetDatabase files = SheetDatabase::load({installed.string()});
  const SheetDatabase builtIn = SheetDatabase::builtIn();
  ASSERT_EQ(builtIn.sheets().size(), 10U);
  for (const SheetTemplate& ours : builtIn.sheets()) {
    SCOPED_TRACE(ours.name());
    const SheetTemplate* theirs = files.find(ours.name()).sheet;
    ASSERT_NE(theirs, nullptr);
    // load fills in built-in sheets that the files lack, and without this check such a sheet would
    // be compared with itself.
    EXPECT_NE(theirs->file, "built-in");
    EXPECT_EQ(ours.paper.pwg, theirs->paper.pwg);
    EXPECT_NEAR(ours.width, theirs->width, 1e-6);
    EXPECT_NEAR(ours.height, theirs->height, 1e-6);
    EXPECT_NEAR(ours.cornerRadius, theirs->cornerRadius, 1e-6);
    EXPECT_NEAR(ours.markupMargin, theirs->markupMargin, 1e-6);
    // Guards the indexing below, which compares the first Layout of each sheet.
    ASSERT_EQ(ours.layouts.size(), theirs->layouts.size());
    const LabelGrid& a = ours.layouts[0];
    const LabelGrid& b = theirs->layouts[0];
    EXPECT_EQ(a.nx, b.nx);
    EXPECT_EQ(a.ny, b.ny);
    EXPECT_NEAR(a.x0, b.x0, 1e-6);
    EXPECT_NEAR(a.y0, b.y0, 1e-6);
    EXPECT_NEAR(a.dx, b.dx, 1e-6);
    EXPECT_NEAR(a.dy, b.dy, 1e-6);
  }
  // The whole database reads without a warning.
  for (const TemplateProblem& problem : files.problems()) ADD_FAILURE() << describe(problem);
}

// A part alone is enough while one brand has it. Once two do, find returns Ambiguous with both
// full names instead of choosing one.
TEST(SheetTemplate, LookupTakesTheBrandWhenThePartIsShared) {
  SheetDatabase db = SheetDatabase::builtIn();
  db.addFile("more.xml", R"(<Glabels-templates>
  <Template brand="Other Brand" part="L7160" size="A4">
    <Label-rectangle id="0" width="50mm" height="20mm"><Layout nx="1" ny="1"/></Label-rectangle>
  </Template>
</Glabels-templates>)");
  EXPECT_EQ(db.find("5160").sheet->name(), "Avery 5160");
  // Case and extra spaces do not matter: the name is matched by its words.
  EXPECT_EQ(db.find("  avery   5160 ").sheet->name(), "Avery 5160");
  EXPECT_EQ(db.find("other brand l7160").sheet->brand, "Other Brand");

  SheetLookup shared = db.find("L7160");
  EXPECT_EQ(shared.kind, SheetLookup::Kind::Ambiguous);
  EXPECT_EQ(shared.candidates, (std::vector<std::string>{"Avery L7160", "Other Brand L7160"}));

  // Two digits are swapped, and the real name is among the suggestions though the kind stays
  // Unknown.
  SheetLookup typo = db.find("Avery 5106");
  EXPECT_EQ(typo.kind, SheetLookup::Kind::Unknown);
  EXPECT_NE(std::find(typo.candidates.begin(), typo.candidates.end(), "Avery 5160"),
            typo.candidates.end());
  // The start of a part does not select a sheet even though it offers at least five candidates.
  SheetLookup prefix = db.find("L716");
  EXPECT_EQ(prefix.kind, SheetLookup::Kind::Unknown);
  EXPECT_GE(prefix.candidates.size(), 5U);
  EXPECT_TRUE(db.find("zzzzzzzz").candidates.empty());
}

// A4 leads to a sheet on A4 and US Letter to one on Letter, so the default fits the paper in use.
TEST(SheetTemplate, TheLocalesPaperChoosesTheDefaultSheet) {
  const SheetDatabase db = SheetDatabase::builtIn();
  EXPECT_EQ(db.defaultFor(paper::a4()).name(), "Avery L7160");
  EXPECT_EQ(db.defaultFor(paper::letter()).name(), "Avery 5160");
}

TEST(SheetTemplate, TheListingShowsEachSheetInColumns) {
  SheetDatabase db = SheetDatabase::builtIn();
  db.addFile("fixture.xml", kFixture);
  const std::string listing = formatSheetList(db.list("address"));
  // Everything up to the first newline is the header. Column widths follow the contents, so a
  // longer brand, part or description among the matches can move these spaces.
  EXPECT_EQ(listing.substr(0, listing.find('\n')),
            "BRAND  PART   PAPER      LABELS  LABEL SIZE        DESCRIPTION");
  // The leading newline ties the match to the start of a row. Letter sheets show inches and A4
  // sheets millimetres, and the label count is set flush right.
  EXPECT_NE(listing.find("\nAvery  5160   US-Letter      30  2.625 x 1 in      Address Labels\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("\nAvery  L7165  A4              8  99.06 x 67.73 mm  Address Labels\n"),
            std::string::npos)
      << listing;
  // Sorted as people count, and only what the word matches.
  EXPECT_LT(listing.find("5160"), listing.find("5161"));
  // The word is matched without regard to case, since "address" finds "Address Labels", and a
  // sheet without it is left out.
  EXPECT_EQ(listing.find("L7160"), std::string::npos);
  // DOT of the fixture, whose 3 pica radius makes it 1 in across; a round label shows one measure
  // instead of two.
  EXPECT_NE(formatSheetList(db.list("round")).find("1 in round"), std::string::npos);
}

}  // namespace
}  // namespace vestrope::labels
