#include "formats/gedcom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "formats/gedcom_tree.h"

namespace vestrope {
namespace {

namespace gedcom = formats::gedcom;

TEST(Gedcom, DatesAsGedcomWritesThemAndPhrasesForWhatIsNoDate) {
  const struct {
    db::StoredDate date;
    std::string text;
  } cases[] = {
      {{1922, 1002}, "2 OCT 1922"},
      {{1922, 1000}, "OCT 1922"},
      {{1922, 0}, "1922"},
      {{0, 0}, ""},
      {{2000, 229}, "29 FEB 2000"},
      {{1900, 229}, "(year 1900, month 2, day 29)"},  // no leap year
      {{1922, 1305}, "(year 1922, month 13, day 5)"},
      {{1922, 431}, "(year 1922, month 4, day 31)"},
      {{1922, 5}, "(year 1922, month 0, day 5)"},  // a day without a month
      {{0, 1002}, "(year 0, month 10, day 2)"},    // no year
      {{22, 0}, "(year 22, month 0, day 0)"},      // no year GEDCOM can write
      {{-5, 101}, "(year -5, month 1, day 1)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gedcom::dateValue(c.date), c.text) << c.date.year << "/" << c.date.monthDay;
}

TEST(Gedcom, LinesDoubleTheAtSignTrimBlanksAndContinueAt255Bytes) {
  std::string out;
  gedcom::appendLine(out, 1, "NAME", "  Bob @home /Smith/  ");
  EXPECT_EQ(out, "1 NAME Bob @@home /Smith/\r\n");

  // A value far too long for one line, of two-byte letters, blanks and
  // at signs: every line at most 255 bytes with its end, no piece cut
  // inside a letter, beside a blank or between a doubled "@"; the pieces
  // give the value again.
  std::string value;
  for (int i = 0; i < 200; ++i)
    value += i % 7 == 0 ? " @ "
                        : "\xC3\xBC"
                          "ab";
  value = "x" + value + "y";
  out.clear();
  gedcom::appendLine(out, 2, "PLAC", value);
  std::istringstream lines(out);
  std::string line;
  std::string joined;
  int count = 0;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    EXPECT_LE(line.size() + 2, gedcom::kMaxLine);
    const std::string prefix = count == 0 ? "2 PLAC " : "3 CONC ";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    std::string piece = line.substr(prefix.size());
    EXPECT_NE(piece.front(), ' ');
    EXPECT_NE(piece.back(), ' ');
    EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80);
    std::size_t ats = 0;
    for (char c : piece) ats += c == '@';
    EXPECT_EQ(ats % 2, 0u) << piece;
    joined += piece;
    ++count;
  }
  EXPECT_GE(count, 3);
  std::string undoubled;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    undoubled += joined[i];
    if (joined[i] == '@') ++i;
  }
  EXPECT_EQ(undoubled, value);
}

TEST(Gedcom, HeaderAndTrailer) {
  const std::string head = gedcom::headerText({"1.2.3", {2024, 1002}});
  EXPECT_EQ(head,
            "0 HEAD\r\n1 SOUR VESTROPE\r\n2 VERS 1.2.3\r\n2 NAME vestrope\r\n1 DATE 2 OCT 2024\r\n"
            "1 SUBM @U1@\r\n1 GEDC\r\n2 VERS 5.5.1\r\n2 FORM LINEAGE-LINKED\r\n1 CHAR UTF-8\r\n"
            "0 @U1@ SUBM\r\n1 NAME vestrope-export\r\n");
  EXPECT_EQ(gedcom::kTrailer, "0 TRLR\r\n");
}

// The tree of a small family, built from database files.
constexpr db::StoredDate kToday{2030, 601};

testdb::TestDatabase family() {
  testdb::TestDatabase d;
  auto person = [&d](std::int16_t id, std::string given, std::string surname, char sex,
                     db::StoredDate birth = {}) -> testdb::TestPerson& {
    testdb::TestPerson& p = testdb::addPerson(d, id, std::move(given), std::move(surname), sex);
    p.birth = birth;
    p.death = {1999, 0};
    return p;
  };
  // John married Mary, divorced, and married Ann; Mary's marriage is the
  // one only she points to.
  testdb::TestPerson& john = person(1, "John", "Smith", 'M', {1920, 101});
  john.marriageRef = 21;
  john.placesRef = 30;
  john.addressRef = 1;
  person(2, "Mary", "Jones", 'F', {1922, 0}).marriageRef = 20;
  person(3, "Ann", "Green", 'F', {1925, 0}).marriageRef = 21;
  d.marriages.push_back({20, 1, 2, 2, {1945, 620}, 31, "Divorced"});
  d.marriages.push_back({21, 3, 1, 0, {1960, 0}, 0, ""});
  d.places.push_back({30, "K\x94ln", "Z\x81rich"});
  d.places.push_back({31, "Thornby", ""});
  d.addresses.push_back({1, {1990, 101}, 0, 0, 0, "+44 1632 96078", {"12 High St", "", "Thornby"}});
  d.addresses.push_back({2, {1950, 101}, 0, 0, 0, "000-000-0000", {"Rose Cottage"}});
  // Their children, the parents in either order, the younger first.
  testdb::TestPerson& peter = person(4, "Peter", "Smith", 'M', {1950, 0});
  peter.parent1Id = 1;
  peter.parent2Id = 2;
  testdb::TestPerson& lucy = person(5, "Lucy", "Smith", 'F', {1947, 0});
  lucy.parent1Id = 2;
  lucy.parent2Id = 1;
  // A child of Ann alone, and one of John and Ann without their marriage
  // being needed (it is the one John points to).
  person(6, "Rose", "Green", 'F', {1955, 0}).parent1Id = 3;
  testdb::TestPerson& tim = person(7, "Tim", "Smith", 'M', {1962, 0});
  tim.parent1Id = 3;
  tim.parent2Id = 1;
  // Two men married; a child of two parents without a marriage record.
  person(8, "Alex", "Roe", 'M').marriageRef = 22;
  person(9, "Sam", "Poe", 'M').marriageRef = 22;
  d.marriages.push_back({22, 9, 8, 0, {2010, 0}, 0, ""});
  testdb::TestPerson& kim = person(10, "Kim", "Roe", 'U');
  kim.parent1Id = 8;
  kim.parent2Id = 6;
  // A living person (no death, young).
  person(11, "Liv", "Smith", 'F', {2000, 0}).death = {};
  d.persons.back().parent1Id = 4;
  return d;
}

struct Built {
  gedcom::Tree tree;
  std::string text;
  // "@F1@" -> its lines; "@I4@" -> its lines.
  std::map<std::string, std::vector<std::string>> records;

  const gedcom::Individual& person(std::int16_t id) const {
    for (const gedcom::Individual& p : tree.individuals)
      if (p.id == id) return p;
    ADD_FAILURE() << "no person " << id;
    return tree.individuals.front();
  }
  // The family's number that the two (or one) are the spouses of.
  std::set<std::int16_t> spousesOf(const gedcom::Family& f) const {
    std::set<std::int16_t> out;
    for (int at : {f.husband, f.wife})
      if (at >= 0) out.insert(tree.individuals[static_cast<std::size_t>(at)].id);
    return out;
  }
  std::vector<std::int16_t> childrenOf(const gedcom::Family& f) const {
    std::vector<std::int16_t> out;
    for (int at : tree.childrenOf(f))
      out.push_back(tree.individuals[static_cast<std::size_t>(at)].id);
    return out;
  }
  const gedcom::Family* familyOf(std::set<std::int16_t> spouses) const {
    for (const gedcom::Family& f : tree.families)
      if (spousesOf(f) == spouses) return &f;
    return nullptr;
  }
};

Built build(const testdb::TestDatabase& data, gedcom::Living living = gedcom::Living::shown,
            bool saved = false) {
  support::ExportDb e;
  e.write(data, 1);
  e.open(!saved);
  gedcom::TreeOptions options;
  options.rule.today = kToday;
  options.living = living;
  gedcom::TreeResult result = gedcom::buildTree(e.db, exporting::ExportOrder::byId, options);
  EXPECT_FALSE(result.fault);
  Built b{std::move(result.tree), {}, {}};
  support::StringSink sink;
  EXPECT_FALSE(gedcom::writeGedcom(e.db, b.tree, {"9", kToday}, sink));
  b.text = sink.bytes;
  std::istringstream lines(b.text);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    line.pop_back();
    if (line.starts_with("0 ")) current = line.substr(2, line.find(' ', 2) - 2);
    if (!line.starts_with("0 ")) b.records[current].push_back(line);
  }
  return b;
}

// Every FAMC has its CHIL and every FAMS its HUSB or WIFE, and back.
void expectLinksBothWays(const Built& b) {
  std::multiset<std::string> fromPersons, fromFamilies;
  for (const auto& [xref, lines] : b.records) {
    for (const std::string& line : lines) {
      const std::string tag = line.substr(2, 4);
      const std::string target = line.size() > 7 ? line.substr(7) : "";
      if (tag == "FAMC" || tag == "FAMS") {
        ASSERT_TRUE(b.records.contains(target)) << line;
        fromPersons.insert(xref + (tag == "FAMC" ? " child of " : " spouse of ") + target);
      } else if (tag == "CHIL" || tag == "HUSB" || tag == "WIFE") {
        ASSERT_TRUE(b.records.contains(target)) << line;
        fromFamilies.insert(target + (tag == "CHIL" ? " child of " : " spouse of ") + xref);
      }
    }
  }
  EXPECT_EQ(fromPersons, fromFamilies);
}

TEST(GedcomTree, FamiliesOfMarriagesAndOfParentsWithTheirChildren) {
  const Built b = build(family());
  EXPECT_EQ(b.tree.individuals.size(), 11u);
  ASSERT_EQ(b.tree.families.size(), 6u);
  expectLinksBothWays(b);

  // Both of John's marriages, the earlier reached from Mary alone; the
  // marriage families first, by their record numbers.
  const gedcom::Family* first = b.familyOf({1, 2});
  const gedcom::Family* second = b.familyOf({1, 3});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->number, 1);
  EXPECT_EQ(second->number, 2);
  EXPECT_TRUE(std::ranges::equal(b.tree.spousesOf(b.person(1)), std::vector<int>{0, 1}));
  EXPECT_EQ(b.tree.individuals[static_cast<std::size_t>(first->husband)].id, 1);
  EXPECT_EQ(b.childrenOf(*first), (std::vector<std::int16_t>{5, 4}));  // by birth
  EXPECT_EQ(b.childrenOf(*second), (std::vector<std::int16_t>{7}));
  EXPECT_EQ(b.records.at("@F1@"),
            (std::vector<std::string>{"1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", "2 DATE 20 JUN 1945",
                                      "2 PLAC Thornby", "1 DIV Y", "1 RESI", "2 DATE 1 JAN 1950",
                                      "2 ADDR Rose Cottage", "1 CHIL @I5@", "1 CHIL @I4@"}));
  EXPECT_EQ(b.records.at("@F2@")[2], "1 MARR");
  EXPECT_EQ(b.records.at("@F2@")[3], "2 DATE 1960");

  // Two men: the lower ID is HUSB, the other WIFE.
  const gedcom::Family* men = b.familyOf({8, 9});
  ASSERT_TRUE(men);
  EXPECT_EQ(b.tree.individuals[static_cast<std::size_t>(men->husband)].id, 8);
  // A lone parent's family; parents without a marriage record.
  const gedcom::Family* ann = b.familyOf({3});
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->marriageRef, 0);
  EXPECT_EQ(b.childrenOf(*ann), (std::vector<std::int16_t>{6}));
  const gedcom::Family* kims = b.familyOf({8, 6});
  ASSERT_TRUE(kims);
  EXPECT_EQ(b.childrenOf(*kims), (std::vector<std::int16_t>{10}));
  EXPECT_EQ(b.records.at("@F" + std::to_string(kims->number) + "@"),
            (std::vector<std::string>{"1 HUSB @I8@", "1 WIFE @I6@", "1 CHIL @I10@"}));

  EXPECT_EQ(b.records.at("@I1@"),
            (std::vector<std::string>{
                "1 NAME John /Smith/", "2 GIVN John", "2 SURN Smith", "1 SEX M", "1 BIRT",
                "2 DATE 1 JAN 1920", "2 PLAC K\xC3\xB6ln", "1 DEAT", "2 DATE 1999",
                "2 PLAC Z\xC3\xBCrich", "1 RESI", "2 DATE 1 JAN 1990", "2 ADDR 12 High St",
                "3 CONT Thornby", "2 PHON +44 1632 96078", "1 FAMS @F1@", "1 FAMS @F2@"}));
  EXPECT_EQ(b.records.at("@I10@")[3], "1 SEX U");
  EXPECT_TRUE(b.tree.damage.empty());
}

TEST(GedcomTree, TheLivingMadePrivateOrLeftOut) {
  testdb::TestDatabase d = family();
  // Alex and Sam live; their marriage is then told without its facts.
  for (testdb::TestPerson& p : d.persons)
    if (p.id == 8 || p.id == 9) p.death = {};
  {
    const Built b = build(d, gedcom::Living::privatized);
    EXPECT_EQ(b.tree.counts.living, 3);
    EXPECT_EQ(b.records.at("@I8@"),
              (std::vector<std::string>{"1 NAME Living /Roe/", "2 GIVN Living", "2 SURN Roe",
                                        "1 SEX M", "1 FAMS @F3@", "1 FAMS @F5@"}));
    EXPECT_EQ(b.records.at("@F3@"), (std::vector<std::string>{"1 HUSB @I8@", "1 WIFE @I9@"}));
    expectLinksBothWays(b);
  }
  {
    const Built b = build(d, gedcom::Living::excluded);
    EXPECT_EQ(b.tree.individuals.size(), 8u);
    EXPECT_FALSE(b.records.contains("@I8@"));
    EXPECT_FALSE(b.records.contains("@I11@"));
    // Their marriage joins nobody left; Kim keeps the one parent left.
    EXPECT_FALSE(b.familyOf({9}));
    const gedcom::Family* kims = b.familyOf({6});
    ASSERT_TRUE(kims);
    EXPECT_EQ(b.childrenOf(*kims), (std::vector<std::int16_t>{10}));
    expectLinksBothWays(b);
  }
}

TEST(GedcomTree, TheSavedSelectionAndTheFamiliesAmongIt) {
  testdb::TestDatabase d = family();
  d.selected = {1, 2, 6, 10};
  const Built b = build(d, gedcom::Living::shown, true);
  EXPECT_EQ(b.tree.individuals.size(), 4u);
  expectLinksBothWays(b);
  // John and Mary's marriage; Kim and Rose (parent and child). Ann's own
  // family holds only Rose, and John and Ann's marriage only John.
  EXPECT_TRUE(b.familyOf({1, 2}));
  EXPECT_TRUE(b.familyOf({6}));
  EXPECT_TRUE(b.familyOf({1}));
  EXPECT_EQ(b.tree.families.size(), 3u);
}

TEST(GedcomTree, DamagedLinksAreLeftOutAndCounted) {
  testdb::TestDatabase d;
  auto person = [&d](std::int16_t id, std::int16_t p1, std::int16_t p2) -> testdb::TestPerson& {
    testdb::TestPerson p;
    p.id = id;
    p.givenNames = "P" + std::to_string(id);
    p.surname = "Damage";
    p.parent1Id = p1;
    p.parent2Id = p2;
    d.persons.push_back(p);
    return d.persons.back();
  };
  person(1, 900, 1);  // out of range, and the person's own parent
  person(2, 3, 0);    // 2 -> 3 -> 4 -> 2: a cycle
  person(3, 4, 0);
  person(4, 2, 0).marriageRef = 40;  // past the end of MISC
  testdb::TestPerson& five = person(5, 0, 0);
  five.marriageRef = 20;  // names 6 and 7, not 5
  five.placesRef = 41;
  five.addressRef = 9;
  person(6, 0, 0).marriageRef = 20;
  person(7, 0, 0).marriageRef = 21;
  d.marriages.push_back({20, 6, 7, 0, {}, 0, ""});
  d.marriages.push_back({21, 7, 800, 0, {}, 0, ""});  // a spouse past the end
  testdb::TestPerson empty;
  empty.id = 8;
  empty.sex = ' ';
  d.persons.push_back(empty);  // an empty record
  d.miscRecordCount = 21;
  const Built b = build(d);
  expectLinksBothWays(b);
  EXPECT_EQ(b.tree.individuals.size(), 7u);
  const gedcom::TreeCounts& n = b.tree.counts;
  EXPECT_EQ(n.outOfRange, 5);  // parent 900, marriage 40, place 41, address 9, spouse 800
  EXPECT_EQ(n.parentLinks, 2);
  EXPECT_EQ(n.strayMarriages, 1);
  EXPECT_EQ(n.emptyRecords, 1);
  std::vector<std::string> lines;
  for (const gedcom::Damage& damage : b.tree.damage) lines.push_back(gedcom::describe(damage));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "person 1: parent 1 ID 900 is not in the database; left out",
                       "person 1: parent 2 ID 1 is the person; the link is left out",
                       "person 4: parent 1 ID 2 closes a cycle of parents; the link is left out",
                       "person 4: marriage record 40 is not in the database; left out",
                       "person 5: marriage record 20 does not name the person; the link is left "
                       "out",
                       "person 7: marriage record 21: partner ID 800 is not in the database; "
                       "left out",
                       "person 5: place record 41 is not in the database; left out",
                       "person 5: address record 9 is not in the database; left out",
                   }));
}

TEST(GedcomTree, AFailedWriteIsReported) {
  support::ExportDb e;
  e.write(family(), 1);
  e.open();
  gedcom::TreeOptions options;
  options.rule.today = kToday;
  const gedcom::TreeResult result = gedcom::buildTree(e.db, exporting::ExportOrder::byId, options);
  support::StringSink sink;
  sink.failAfter = 0;
  sink.err = 28;  // ENOSPC
  const std::optional<platform::Fault> fault =
      gedcom::writeGedcom(e.db, result.tree, {"9", kToday}, sink);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->role, exporting::kExportFileRole);
  EXPECT_EQ(fault->err, 28);
  EXPECT_FALSE(sink.finished);
}

}  // namespace
}  // namespace vestrope
