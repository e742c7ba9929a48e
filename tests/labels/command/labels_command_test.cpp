/*
 * Runs the label command inside the test process as a user would call it, and checks its status,
 * messages and files. The fixture writes a database of ten persons to a temporary directory, run()
 * parses a list of arguments and hands the request to runLabels, and the PDF is read back as text
 * or as words with their boxes. The statuses expected are 0 for success, 1 for a run that could
 * not deliver and 2 for refused input. The last test lets memory run out at many points of one
 * run.
 */
#include "labels/command/labels_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "labels/sheet_layout.h"
#include "labels/sheet_template.h"
#include "support/db_builder.h"
#include "support/failing_allocations.h"
#include "support/pdf_text.h"

namespace vestrope::labelcommand {
namespace {

// Ten persons with an address each; the first with code page 437
// letters, the second with control bytes in her name.
testdb::TestDatabase tenPersons() {
  testdb::TestDatabase d;
  for (std::int16_t id = 1; id <= 10; ++id) {
    testdb::TestPerson p;
    p.id = id;
    p.sex = id % 2 == 1 ? 'M' : 'F';
    p.givenNames = "Given" + std::to_string(id);
    p.surname = "Person" + std::to_string(id);
    // Person and address share the number, which also stands in their texts, so a label shows whom
    // it belongs to.
    p.addressRef = id;
    d.persons.push_back(p);
    testdb::TestAddress a;
    a.ref = id;
    a.date = {2000, 101};
    // An empty part between two: no blank line for it.
    a.parts = {std::to_string(id) + " High Street", "", "Town" + std::to_string(id), "", "", ""};
    d.addresses.push_back(a);
  }
  d.persons[0].givenNames = "Ren\x82";
  d.persons[0].surname = "M\x81ller";
  // The literal is split because b is also a hexadecimal digit: in one piece, the escape would run
  // on into the word.
  d.addresses[0].parts[0] =
      "12 \x92"
      "ble Street";
  d.persons[1].givenNames = "Ann\x01\x07";
  return d;
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string> args) {
  std::vector<const char*> argv{"vestrope-labels"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  const LabelsArguments parsed = parseLabelsArguments(static_cast<int>(argv.size()), argv.data());
  Outcome r;
  if (!parsed.request) {
    r.status = 2;
    r.err = parsed.usageError;
    return r;
  }
  std::ostringstream out;
  std::ostringstream err;
  r.status = runLabels(*parsed.request, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Database, templates and output files share one temporary directory. If the database cannot be
// written, the ASSERT in SetUp keeps the test body from running. The environment variable holds
// for the whole process, so it is removed after each test.
class LabelsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testdb::writeDatabase(dir.path(), tenPersons(), 1));
    // The user's own templates are the test's.
    setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  std::string db() const { return dir.path().string(); }
  // The path converts to std::string by itself where it stands in a list of arguments.
  std::filesystem::path file(const char* name) const { return dir.path() / name; }
  testdb::TempDir dir;
};

TEST_F(LabelsCommand, TheLabelsReadBackInPersonOrderFromTheStartPlace) {
  const Outcome r =
      run({"-d", db(), "--sheet", "L7160", "--start", "5", "-v", "-o", file("l.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.err.find(
          "vestrope-labels: 10 labels on 1 page (1 sheet of Avery L7160); 0 deceased, "
          "0 without an address, 0 couples combined, 0 set smaller, 0 lines cut or left out\n"),
      std::string::npos)
      << r.err;

  const std::string text = support::pdfText(file("l.pdf"));
  // Code page 437's letters, and control bytes as the screen's glyphs.
  EXPECT_NE(text.find("Mr. René Müller\n12 Æble Street\nTown1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Miss Ann☺•"), std::string::npos) << text;
  // Line feeds and form feeds belong to the extracted text. The test c > 0 passes over the bytes
  // of UTF-8 letters, which are negative where char is signed and would otherwise count as below
  // 0x20.
  for (char c : text) EXPECT_FALSE(c > 0 && c < 0x20 && c != '\n' && c != '\f') << int{c};

  const labels::SheetDatabase sheets = labels::SheetDatabase::load(labels::defaultTemplateDirs());
  const labels::SheetLookup l7160 = sheets.find("L7160");
  ASSERT_EQ(l7160.kind, labels::SheetLookup::Kind::Found);
  const std::vector<support::PdfWord> words = support::pdfWords(file("l.pdf"));
  // Starts at 3 because the first two persons have altered names, which the text searches above
  // look for.
  for (int id = 3; id <= 10; ++id) {
    const std::string surname = "Person" + std::to_string(id);
    const auto word = std::find_if(words.begin(), words.end(),
                                   [&](const support::PdfWord& w) { return w.text == surname; });
    ASSERT_NE(word, words.end()) << surname;
    // With --start 5, person n belongs in place 4 + n: person 3 in place 7 and person 10 in place
    // 14, still on the first sheet of 21.
    const paper::Rect box = labels::placeRect(*l7160.sheet, 4 + id);
    EXPECT_GE(word->xMin, box.x) << surname;
    EXPECT_LE(word->xMax, box.x + box.width) << surname;
    EXPECT_GE(word->yMin, box.y) << surname;
    EXPECT_LE(word->yMax, box.y + box.height) << surname;
  }
}

// Each case must end with its status, give its reason and leave no output file. The cases can
// share one output name because none of them may create it.
TEST_F(LabelsCommand, BadInputIsRefusedWithItsReason) {
  std::ofstream(file("latin1.txt")) << "Caf\xe9\n";
  std::ofstream(file("seven.txt")) << "1\n2\n3\n4\n5\n6\n7\n";
  // 100 letters and one accented letter make 101 characters but 102 bytes, so the expected message
  // shows that characters are counted.
  std::ofstream(file("wide.txt")) << "Jo\n" << std::string(100, 'x') << "\xc3\xa9\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string out = file("out.pdf").string();
  // Status 1 is for the font that is not found; the other cases are refused with 2. The distances
  // follow from the sheet: a shift of 5 mm to the left puts 1.0 mm off the paper, so the labels
  // begin 4.0 mm in. /dev/zero has no end, so reading it must stop at a limit.
  const Case cases[] = {
      {{"--sheet", "L7160", "--start", "22"}, 2, "--start 22 is beyond the 21 labels"},
      {{"--sheet", "L7160", "--scale", "40"}, 2, "50 to 200"},
      {{"--sheet", "L7160", "--offset", "60,0"}, 2, "quarter"},
      // Any part of any label beyond the paper, and by how much.
      {{"--sheet", "5160", "--scale", "110"},
       2,
       "--scale 110 and --offset 0,0 would put labels off the paper: 17.2 mm beyond the right "
       "edge, 14.0 mm beyond the bottom edge"},
      {{"--sheet", "5160", "--offset", "-5,0"}, 2, "1.0 mm beyond the left edge"},
      {{"--sheet", "5160", "--test-sheet", "--offset", "0,20"}, 2, "7.3 mm beyond the bottom"},
      {{"--envelope", "DL", "--scale", "150"}, 2, "95.0 mm beyond the right edge"},
      {{"--envelope", "DL", "--from", file("latin1.txt")}, 2, "latin1.txt: is not UTF-8 text"},
      {{"--envelope", "DL", "--from", file("seven.txt")}, 2, "has 7 lines; a sender's"},
      {{"--envelope", "DL", "--from", file("none.txt")}, 2, "none.txt: cannot be read"},
      {{"--envelope", "DL", "--from", dir.path()}, 2, ": is a directory"},
      {{"--envelope", "DL", "--from", "/dev/zero"}, 2, "/dev/zero: is larger than a sender's"},
      {{"--envelope", "DL", "--from", file("wide.txt")},
       2,
       "wide.txt: line 2 has 101 characters; a sender's line has 100 at most"},
      {{"--sheet", "Avery 516"}, 2, "no sheet 'Avery 516'; near it: "},
      {{"--font", "Nosuch Fontfamily 10"}, 1, "no font found for 'Nosuch Fontfamily 10'"},
      {{"--font", "DejaVu Sans -5"}, 2, "--font takes a font name"},
      {{"--font", "DejaVu Sans nan"}, 2, "--font takes a font name"},
      {{"--font", "DejaVu Sans 1e308"}, 2, "--font takes a font name"},
      {{"--font", "DejaVu Sans 0"}, 2, "--font takes a font name"},
      {{"--template", ""}, 2, "--template: gives no line to print"},
      {{"--template", " \\n "}, 2, "--template: gives no line to print"},
      {{"-o", ""}, 2, "--output takes a file name, or - for standard output, not ''"},
      {{"--template", "{name}"}, 2, "--template: unknown field {name}"},
      {{"--max-age", "-1"}, 2, "--max-age takes"},
      {{"--envelope", "DL", "--start", "2"}, 2, "are for label sheets"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"-d", db(), "-o", out};
    // The case's arguments come last, so an empty -o stands after the usable one and must still be
    // refused.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, c.status) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.says;
  }
  EXPECT_EQ(run({"-d", db()}).err,
            "say where the labels go: --output FILE.pdf, --output - or --print");
}

TEST_F(LabelsCommand, NobodyToLabelWritesNothing) {
  // Everyone born long before the living rule's limit.
  const Outcome r = run({"-d", db(), "--max-age", "0", "--sheet", "5160", "-o", file("l.pdf")});
  // tenPersons sets no birth date, and a --max-age of 0 still leaves labels to print.
  ASSERT_EQ(r.status, 0) << r.err;
  testdb::TestDatabase old = tenPersons();
  // A year of death for each person takes out all ten, which is the count in the message.
  for (testdb::TestPerson& p : old.persons) p.death = {1990, 0};
  ASSERT_TRUE(testdb::writeDatabase(dir.path(), old, 1));
  // The first run left this file; it has to go, or the check that nothing was written would find
  // it.
  std::filesystem::remove(file("l.pdf"));
  const Outcome none = run({"-d", db(), "--sheet", "5160", "-o", file("l.pdf")});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "vestrope-labels: no label to print (10 deceased, 0 without an address); "
            "nothing written under " +
                file("l.pdf").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(file("l.pdf")));
  // The same persons with the deceased included.
  EXPECT_EQ(run({"-d", db(), "--include-deceased", "--sheet", "5160", "-o", file("l.pdf")}).status,
            0);
}

TEST_F(LabelsCommand, BrokenTemplatesAreWarnedOfAndARefusedOneNamed) {
  const std::filesystem::path own = dir.path() / "config" / "libglabels" / "templates";
  std::filesystem::create_directories(own);
  // The text breaks off inside a tag, so it is not valid XML. One such file brings a warning and
  // leaves the other sheets usable.
  std::ofstream(own / "broken.xml") << "<Glabels-templates>\n<Template brand=\"X\"\n";
  // Well-formed, but a layout of 0 by 0 holds no label. Asking for this sheet by name is refused,
  // with its file in the message.
  std::ofstream(own / "empty.xml")
      << "<Glabels-templates><Template brand=\"Own\" part=\"E1\" size=\"A4\">"
         "<Label-rectangle id=\"0\" width=\"50mm\" height=\"20mm\">"
         "<Layout nx=\"0\" ny=\"0\" x0=\"0\" y0=\"0\" dx=\"0\" dy=\"0\"/>"
         "</Label-rectangle></Template></Glabels-templates>\n";
  const Outcome good = run({"-d", db(), "--sheet", "L7160", "-o", file("l.pdf")});
  EXPECT_EQ(good.status, 0);
  EXPECT_NE(good.err.find("warning: " + (own / "broken.xml").string() + ":"), std::string::npos)
      << good.err;
  const Outcome refused = run({"-d", db(), "--sheet", "Own E1", "-o", file("e.pdf")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("sheet 'Own E1' cannot be used: " + (own / "empty.xml").string()),
            std::string::npos)
      << refused.err;
}

TEST_F(LabelsCommand, SheetNamesAsPeopleTypeThem) {
  const std::filesystem::path own = dir.path() / "config" / "libglabels" / "templates";
  std::filesystem::create_directories(own);
  std::ofstream(own / "own.xml")
      << "<Glabels-templates><Template brand=\"Zweckform\" part=\"3475\" size=\"A4\">"
         "<Label-rectangle id=\"0\" width=\"70mm\" height=\"36mm\">"
         "<Layout nx=\"3\" ny=\"8\" x0=\"0\" y0=\"4.5mm\" dx=\"70mm\" dy=\"36mm\"/>"
         "</Label-rectangle></Template></Glabels-templates>\n";
  // What is typed, and the sheet it must find: a hyphen or nothing in place of the blank, small
  // letters, or one more word in the maker's name.
  const std::pair<const char*, const char*> names[] = {{"Avery-L7160", "Avery L7160"},
                                                       {"AveryL7160", "Avery L7160"},
                                                       {"avery 5160", "Avery 5160"},
                                                       {"Avery Zweckform 3475", "Zweckform 3475"},
                                                       {"zweckform-3475", "Zweckform 3475"}};
  for (const auto& [typed, sheet] : names) {
    const Outcome r = run({"-d", db(), "--sheet", typed, "-v", "-o", file("l.pdf")});
    EXPECT_EQ(r.status, 0) << typed << ": " << r.err;
    EXPECT_NE(r.err.find(std::string("sheet of ") + sheet + ")"), std::string::npos) << r.err;
    // No -v line ends in a blank.
    EXPECT_EQ(r.err.find(" \n"), std::string::npos) << r.err;
  }
  // An empty name is refused instead of being matched against the sheets.
  const Outcome empty = run({"-d", db(), "--sheet", "", "-o", file("l.pdf")});
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("--sheet takes the name of a sheet"), std::string::npos) << empty.err;
}

TEST_F(LabelsCommand, EnvelopesOneAPageWithTheSender) {
  std::ofstream(file("from.txt")) << "Jo Sender\n1 Post Road\n";
  const Outcome r =
      run({"-d", db(), "--envelope", "DL", "--from", file("from.txt"), "-v", "-o", file("e.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each envelope is a page of its own, so the ten labels that shared one sheet above need ten
  // pages here.
  EXPECT_NE(r.err.find("10 labels on 10 pages (10 envelopes DL)"), std::string::npos) << r.err;
  const std::string text = support::pdfText(file("e.pdf"));
  EXPECT_NE(text.find("Jo Sender\n1 Post Road"), std::string::npos) << text;
}

TEST_F(LabelsCommand, ListSheetsAndTheTestSheet) {
  // Listing needs neither a database nor an output file. Part of a name is enough to find a sheet,
  // and sheets without that part stay out of the list.
  const Outcome list = run({"--list-sheets", "L716"});
  ASSERT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("L7160"), std::string::npos);
  EXPECT_EQ(list.out.find("5160 "), std::string::npos);
  const Outcome none = run({"--list-sheets", "nosuchword"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "vestrope-labels: no sheet matches 'nosuchword'\n");
  // A full standard output is one line.
  struct Full : std::streambuf {
    // The buffer has no space of its own, so each character written arrives here. Returning eof
    // puts the stream into a failed state, and errno supplies the reason that the message quotes.
    int overflow(int) override {
      errno = ENOSPC;
      return traits_type::eof();
    }
  } full;
  std::ostream toFull(&full);
  std::ostringstream said;
  // The request is built by hand because run() would give runLabels a string stream instead of the
  // full one.
  LabelsRequest listing;
  listing.listSheets = true;
  EXPECT_EQ(runLabels(listing, toFull, said), 1);
  EXPECT_EQ(said.str(),
            "vestrope-labels: standard output: cannot be written (No space left on device)\n");

  // The generic families fontconfig resolves.
  for (const char* font : {"Sans 10", "Serif 10", "Monospace 10"})
    EXPECT_EQ(run({"--test-sheet", "--font", font, "-o", file("t.pdf")}).status, 0) << font;
  // No -d is given: the test sheet does without a database, and no address may appear on it.
  const Outcome test = run({"--sheet", "5160", "--test-sheet", "-o", file("t.pdf")});
  ASSERT_EQ(test.status, 0) << test.err;
  const std::string text = support::pdfText(file("t.pdf"));
  EXPECT_NE(text.find("30"), std::string::npos);
  EXPECT_EQ(text.find("High Street"), std::string::npos);
}

// Allocations of the run fail one at a time, spread over the whole of it:
// the run ends with the one line, the old file kept and no temporary file
// left, or (where the program does without the memory) as a whole run.
TEST_F(LabelsCommand, MemoryThatRunsOutIsOneLineTheOldFileAndNoTemporaryFile) {
  // Points at a directory that was not created, so the run finds no shared data there.
  setenv("XDG_DATA_DIRS", (dir.path() / "none").c_str(), 1);
  ASSERT_TRUE(support::writeFile(file("l.pdf"), "old"));
  // Taken with l.pdf already in place, so the list must be the same after each run; a temporary
  // file left behind would change it.
  const std::vector<std::string> entries = dir.entries();
  const std::string out = file("l.pdf").string();
  const char* const argv[] = {"vestrope-labels", "-d", dir.path().c_str(), "--sheet",
                              "L7160",           "-o", out.c_str()};
  // Parsing stays outside the failures: one request serves all the runs, and only runLabels meets
  // them. argv points into out and dir, which have to outlive it.
  const LabelsArguments parsed = parseLabelsArguments(static_cast<int>(std::size(argv)), argv);
  ASSERT_TRUE(parsed.request);
  int failedRuns = 0;
  // The values are 0, 1, 2, 3, 4, 6, 8, 11, 14 and so on: early allocations are tried one by one,
  // later ones ever further apart, which keeps the number of runs small. The loop has no condition
  // of its own; it ends at the break, once no allocation failed.
  for (std::int64_t after = 0;; after = after * 5 / 4 + 1) {
    // A run that succeeded has replaced the file, so the old content is put back each time.
    ASSERT_TRUE(support::writeFile(file("l.pdf"), "old"));
    Outcome r;
    std::int64_t failures = 0;
    {
      std::ostringstream listing;
      std::ostringstream err;
      // Made after the two streams, so that constructing them is not among the allocations that
      // can fail.
      support::FailingAllocations failing(after, support::FailingAllocations::Mode::once);
      r.status = runLabels(*parsed.request, listing, err);
      failures = failing.failures();
      // Lifted before err.str(), because that copy allocates as well.
      failing.lift();
      r.err = err.str();
    }
    if (failures == 0) break;  // past the run's last allocation
    EXPECT_EQ(dir.entries(), entries) << after;
    // A failure may be absorbed. The old file must then have been replaced by a PDF, just as in an
    // undisturbed run.
    if (r.status == 0) {
      EXPECT_EQ(support::readFile(file("l.pdf")).substr(0, 5), "%PDF-") << after;
      continue;
    }
    ++failedRuns;
    EXPECT_EQ(r.status, 1) << after;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << r.err;
    EXPECT_EQ(support::readFile(file("l.pdf")), "old") << after;
  }
  unsetenv("XDG_DATA_DIRS");
  // Makes sure the failures were really met: with too few failed runs the checks above would prove
  // little.
  EXPECT_GT(failedRuns, 10);
}

}  // namespace
}  // namespace vestrope::labelcommand
