/*
 * Checks who gets a mailing label and how its lines read, mostly against one small set of invented
 * households. households() builds the persons, marriages and addresses; the database tests write
 * them through ExportDb, open the result, set LabelRules with a fixed day as today and call
 * makeLabels. What comes back is compared as label texts through summary(), as counts and as the
 * list of persons each rule touched. The expected texts repeat ids and address numbers from
 * households(), so a change there reaches several tests. Name breaking and template filling are
 * also tested directly, without a database.
 */
#include "mailing/label_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_fixture.h"

namespace vestrope::mailing {
namespace {

using testdb::TestAddress;
using testdb::TestMarriage;
using testdb::TestPerson;

// One case of each rule, each household with an address of its own.
testdb::TestDatabase households() {
  // Records refer to each other by number, and a reference left at 0 means there is no such
  // record, as with Ned, who has neither a marriage nor an address.
  testdb::TestDatabase d;
  auto person = [&d](std::int16_t id, std::string given, std::string surname, char sex,
                     std::int16_t marriageRef = 0, std::int16_t addressRef = 0) -> TestPerson& {
    // The reference goes back to the caller so that a rare field, such as a death date, can be set
    // in the same statement. Use it before adding another person, since a growing list may move
    // its elements.
    TestPerson& p = testdb::addPerson(d, id, std::move(given), std::move(surname), sex);
    p.marriageRef = marriageRef;
    p.addressRef = addressRef;
    return p;
  };
  auto marriage = [&d](std::int16_t ref, std::int16_t a, std::int16_t b,
                       std::int16_t coupleAddressRef = 0, std::string status = "") {
    // Partner 1 is the husband in each marriage of a man and a woman here. marriage(1, 2, 1, 1)
    // reads as marriage 1, John (2) with Mary (1), at address 1.
    TestMarriage m;
    m.ref = ref;
    m.partner1Id = a;
    m.partner2Id = b;
    m.coupleAddressRef = coupleAddressRef;
    m.status = std::move(status);
    d.marriages.push_back(m);
  };
  auto address = [&d](std::int16_t ref, std::string street, std::string town) {
    TestAddress a;
    a.ref = ref;
    a.date = {2000, 101};
    // Of the six address parts only the first and the third are filled. The empty ones must leave
    // no line on a label.
    a.parts = {std::move(street), "", std::move(town), "", "", ""};
    d.addresses.push_back(a);
  };
  // A couple, the wife first in the run's order.
  person(1, "Mary", "Jones", 'F', 1);
  person(2, "John", "Smith", 'M', 1);
  // The label is expected at John's id although Mary comes first in the run. Neither has an
  // address of their own, so it can only come from the marriage.
  marriage(1, 2, 1, 1);
  // A husband who married again; his first wife still names him.
  person(3, "Lisa", "Stone", 'F', 2, 2);
  person(4, "Tom", "Stone", 'M', 3);
  person(5, "Jane", "Lake", 'F', 3);
  // Lisa's record names marriage 2 but Tom's names marriage 3. Tom therefore shares a label with
  // Jane, and Lisa gets her own, sent to her own address 2 because marriage 2 has none.
  marriage(2, 4, 3);
  marriage(3, 4, 5, 3);
  // Two women married to each other, two men married to each other.
  person(6, "Ida", "Fox", 'F', 4);
  person(7, "Una", "Roe", 'F', 4);
  marriage(4, 6, 7, 4);
  person(8, "Lee", "Park", 'M', 5);
  person(9, "Sam", "Hill", 'M', 5);
  // Sam is partner 1, yet the expected label starts with Lee (8). For two men or two women the
  // order of the run decides, not the order of the partners.
  marriage(5, 9, 8, 5);
  // A widow; a wife whose husband died (a death day only is a death date).
  person(10, "Ann", "White", 'F', 6);
  person(11, "Bob", "Brown", 'M', 6).death = {1990, 0};
  // Ann's own surname is White, so "Mrs. Ann Brown" shows that the husband's surname is still used
  // after his death. With the deceased included, the pair becomes one label at Bob's id, 11.
  marriage(6, 11, 10, 6, "Widowed");
  person(12, "Cleo", "Moss", 'F', 7);
  person(13, "Carl", "Dunn", 'M', 7).death = {0, 1224};
  marriage(7, 13, 12, 7);
  // A divorced wife: two labels, she still with his surname.
  person(14, "Eve", "Grey", 'F', 8, 8);
  person(15, "Dan", "Black", 'M', 8, 9);
  // No address for the couple, so Eve goes to 8 and Dan to 9. Their labels stay apart in each
  // case, and Eve's is not counted among ownLabels.
  marriage(8, 15, 14, 0, "Divorced");
  // Born 120 years before the rule's today, no death date.
  person(16, "Old", "Oak", 'M', 0, 10).birth = {1905, 301};
  // Nowhere to send it.
  person(17, "Ned", "Nil", 'M');
  // She keeps her own surname; he comes after her.
  person(18, "Kate", "Green", 'F', 9, 11).keepsOwnSurname = true;
  person(19, "Paul", "White", 'M', 9);
  marriage(9, 19, 18, 12);
  // Another sex value.
  person(20, "Alex", "Kay", 'X', 0, 13);
  // The number is repeated in both street and town, so an expected text such as "3 High St" shows
  // which address record was picked.
  for (std::int16_t ref = 1; ref <= 13; ++ref)
    address(ref, std::to_string(ref) + " High St", "Town " + std::to_string(ref));
  return d;
}

// "id: line | line", the first address part only.
std::vector<std::string> summary(const LabelSet& set) {
  std::vector<std::string> out;
  for (const Label& label : set.labels) {
    std::string s = std::to_string(label.id) + ":";
    // With no width limit the name takes one line, so the first two lines are name and street and
    // the town is dropped: "2: Mr. & Mrs. John Smith 1 High St". A name broken in two would push
    // the street out.
    for (std::size_t i = 0; i < label.lines.size() && i < 2; ++i) s += " " + label.lines[i];
    out.push_back(s);
  }
  return out;
}

struct RulesCase {
  const char* what;
  bool combineCouples;
  bool husbandSurname;
  bool includeDeceased;
  CoupleNames names;
  std::vector<std::string> labels;
  LabelCounts counts;
};

// Each case after the first changes one setting of the defaults, so a difference in its labels
// comes from that setting. Compare marriage 4: combined, the women keep their own names, "Ms. Ida
// Fox & Ms. Una Roe"; apart, each takes the other's surname, "Mrs. Ida Roe" and "Mrs. Una Fox".
TEST(LabelRules, WhoGetsALabelWithWhichName) {
  const RulesCase cases[] = {
      {"defaults",
       true,
       true,
       false,
       CoupleNames::husband,
       {"2: Mr. & Mrs. John Smith 1 High St", "3: Mrs. Lisa Stone 2 High St",
        "4: Mr. & Mrs. Tom Stone 3 High St", "6: Ms. Ida Fox & Ms. Una Roe 4 High St",
        "8: Mr. Lee Park & Mr. Sam Hill 5 High St", "10: Mrs. Ann Brown 6 High St",
        "12: Mrs. Cleo Dunn 7 High St", "14: Mrs. Eve Black 8 High St",
        "15: Mr. Dan Black 9 High St", "19: Mr. Paul White & Ms. Kate Green 12 High St",
        "20: Alex Kay 13 High St"},
       {.labels = 11, .deceased = 3, .withoutAddress = 1, .couplesCombined = 5, .ownLabels = 3}},
      {"both given names",
       true,
       true,
       false,
       CoupleNames::both,
       {"2: Mr. & Mrs. John & Mary Smith 1 High St", "3: Mrs. Lisa Stone 2 High St",
        "4: Mr. & Mrs. Tom & Jane Stone 3 High St", "6: Ms. Ida Fox & Ms. Una Roe 4 High St",
        "8: Mr. Lee Park & Mr. Sam Hill 5 High St", "10: Mrs. Ann Brown 6 High St",
        "12: Mrs. Cleo Dunn 7 High St", "14: Mrs. Eve Black 8 High St",
        "15: Mr. Dan Black 9 High St", "19: Mr. Paul White & Ms. Kate Green 12 High St",
        "20: Alex Kay 13 High St"},
       {.labels = 11, .deceased = 3, .withoutAddress = 1, .couplesCombined = 5, .ownLabels = 3}},
      {"own surnames",
       true,
       false,
       false,
       CoupleNames::husband,
       {"2: Mr. John Smith & Ms. Mary Jones 1 High St", "3: Ms. Lisa Stone 2 High St",
        "4: Mr. Tom Stone & Ms. Jane Lake 3 High St", "6: Ms. Ida Fox & Ms. Una Roe 4 High St",
        "8: Mr. Lee Park & Mr. Sam Hill 5 High St", "10: Ms. Ann White 6 High St",
        "12: Ms. Cleo Moss 7 High St", "14: Ms. Eve Grey 8 High St", "15: Mr. Dan Black 9 High St",
        "19: Mr. Paul White & Ms. Kate Green 12 High St", "20: Alex Kay 13 High St"},
       {.labels = 11, .deceased = 3, .withoutAddress = 1, .couplesCombined = 5, .ownLabels = 3}},
      {"couples apart",
       false,
       true,
       false,
       CoupleNames::husband,
       {"1: Mrs. Mary Smith 1 High St", "2: Mr. John Smith 1 High St",
        "3: Mrs. Lisa Stone 2 High St", "4: Mr. Tom Stone 3 High St",
        "5: Mrs. Jane Stone 3 High St", "6: Mrs. Ida Roe 4 High St", "7: Mrs. Una Fox 4 High St",
        "8: Mr. Lee Park 5 High St", "9: Mr. Sam Hill 5 High St", "10: Mrs. Ann Brown 6 High St",
        "12: Mrs. Cleo Dunn 7 High St", "14: Mrs. Eve Black 8 High St",
        "15: Mr. Dan Black 9 High St", "18: Ms. Kate Green 12 High St",
        "19: Mr. Paul White 12 High St", "20: Alex Kay 13 High St"},
       {.labels = 16, .deceased = 3, .withoutAddress = 1, .couplesCombined = 0, .ownLabels = 0}},
      {"the deceased too",
       true,
       true,
       true,
       CoupleNames::husband,
       {"2: Mr. & Mrs. John Smith 1 High St", "3: Mrs. Lisa Stone 2 High St",
        "4: Mr. & Mrs. Tom Stone 3 High St", "6: Ms. Ida Fox & Ms. Una Roe 4 High St",
        "8: Mr. Lee Park & Mr. Sam Hill 5 High St", "11: Mr. & Mrs. Bob Brown 6 High St",
        "13: Mr. & Mrs. Carl Dunn 7 High St", "14: Mrs. Eve Black 8 High St",
        "15: Mr. Dan Black 9 High St", "16: Mr. Old Oak 10 High St",
        "19: Mr. Paul White & Ms. Kate Green 12 High St", "20: Alex Kay 13 High St"},
       {.labels = 12, .deceased = 0, .withoutAddress = 1, .couplesCombined = 7, .ownLabels = 1}},
  };
  support::ExportDb e;
  e.write(households(), 1);
  for (const RulesCase& c : cases) {
    // The database is written once and opened again for each case; only the rules differ between
    // the runs.
    e.open();
    LabelRules rules;
    rules.combineCouples = c.combineCouples;
    rules.husbandSurname = c.husbandSurname;
    rules.living.includeDeceased = c.includeDeceased;
    // 15 June 2025, stored as month times 100 plus day. A fixed day keeps the age of Old, born in
    // 1905, from depending on the clock.
    rules.living.today = {2025, 615};
    rules.names = c.names;
    // No template and an empty width check: the built-in layout is used and no name is broken.
    const LabelSet set = makeLabels(e.db, exporting::ExportOrder::byId, rules, nullptr, {});
    ASSERT_FALSE(set.fault) << c.what;
    EXPECT_EQ(summary(set), c.labels) << c.what;
    // Labels, deceased, withoutAddress and couplesCombined add up to the 20 persons in each case:
    // 11 + 3 + 1 + 5 by default, 16 + 3 + 1 + 0 with couples apart. ownLabels is a part of the
    // labels and stays outside that sum.
    EXPECT_EQ(set.counts.labels, c.counts.labels) << c.what;
    EXPECT_EQ(set.counts.deceased, c.counts.deceased) << c.what;
    EXPECT_EQ(set.counts.withoutAddress, c.counts.withoutAddress) << c.what;
    EXPECT_EQ(set.counts.couplesCombined, c.counts.couplesCombined) << c.what;
    EXPECT_EQ(set.counts.ownLabels, c.counts.ownLabels) << c.what;
  }
}

TEST(LabelRules, EachRuleListsItsPersons) {
  support::ExportDb e;
  e.write(households(), 1);
  e.open();
  LabelRules rules;
  rules.living.today = {2025, 615};
  const LabelSet set = makeLabels(e.db, exporting::ExportOrder::byId, rules, nullptr, {});
  std::vector<std::string> listed;
  for (const Listed& l : set.listed)
    listed.push_back(std::to_string(static_cast<int>(l.why)) + " " + std::to_string(l.id) + " " +
                     l.name);
  // The number in front is the reason's enum value, so reordering the enum breaks these strings.
  // Only one of the five combined couples is spelled out, hence the superset; the size check below
  // catches entries too many.
  EXPECT_THAT(listed, ::testing::IsSupersetOf(
                          {"0 11 Mr. Bob Brown", "0 13 Mr. Carl Dunn", "0 16 Mr. Old Oak",
                           "1 17 Mr. Ned Nil", "2 6 Ms. Ida Fox & Ms. Una Roe",
                           "3 3 Mrs. Lisa Stone", "3 10 Mrs. Ann Brown", "3 12 Mrs. Cleo Dunn"}));
  // In the order of the reasons 0 to 3: deceased, without address, couples combined, own labels.
  // These match the counts of the default case above.
  EXPECT_EQ(set.listed.size(), 3u + 1u + 5u + 3u);
  // The selection the run was given is given back.
  for (std::int16_t id = 1; id <= 20; ++id) EXPECT_TRUE(db::isSelected(e.db, id)) << id;
}

TEST(LabelRules, ATooWideCoupleLineBreaksAfterTheFirstName) {
  support::ExportDb e;
  e.write(households(), 1);
  e.open();
  LabelRules rules;
  rules.living.today = {2025, 615};
  // "Mr. & Mrs. John Smith" has 21 characters, one more than fits. "Mr. Paul White & Ms. Kate
  // Green" has 31, but its halves of 16 and 14 fit.
  const LineFits narrow = [](std::string_view line) { return line.size() <= 20; };
  const LabelSet set = makeLabels(e.db, exporting::ExportOrder::byId, rules, nullptr, narrow);
  // The tenth label in id order. Its id is asserted first, so a shift in the households shows up
  // as a wrong id and not as a wrong line.
  const Label& kate = set.labels[9];
  ASSERT_EQ(kate.id, 19);
  EXPECT_EQ(kate.lines, (std::vector<std::string>{"Mr. Paul White &", "Ms. Kate Green",
                                                  "12 High St", "Town 12"}));
  // The title's "&" is no place to break: between words, the title and
  // the surname whole.
  EXPECT_EQ(set.labels[0].lines[0], "Mr. & Mrs. John");
  EXPECT_EQ(set.labels[0].lines[1], "Smith");
}

TEST(LabelRules, NameLinesBreakAfterTheAndThenBetweenWordsWithTheSurnameWhole) {
  const auto upTo = [](std::size_t n) {
    return LineFits([n](std::string_view line) { return line.size() <= n; });
  };
  // Title, given names, surname. The empty surname lets the couple share the one that florence
  // carries, giving "HARRY WILLIAM & FLORENCE CLARA BENNETT".
  const NameParts harry{"Mr. & Mrs.", "HARRY WILLIAM", ""};
  const NameParts florence{"", "FLORENCE CLARA", "BENNETT"};
  const NameParts william{"Mr. & Mrs.", "WILLIAM GEORGE JOHN", "FITZGERALD-HUNTINGDON"};
  struct Case {
    std::vector<NameParts> names;
    std::size_t width;
    std::vector<std::string> lines;
  };
  // The break after the "&" comes first, and a half still too wide is then filled word by word. At
  // width 20, "Mr. & Mrs. HARRY" has 16 characters and WILLIAM would make it 24, so WILLIAM moves
  // down and takes the "&" with it. At width 8 the title stays whole although it has 10.
  const Case cases[] = {
      {{harry, florence}, 60, {"Mr. & Mrs. HARRY WILLIAM & FLORENCE CLARA BENNETT"}},
      {{harry, florence}, 30, {"Mr. & Mrs. HARRY WILLIAM &", "FLORENCE CLARA BENNETT"}},
      {{harry, florence}, 20, {"Mr. & Mrs. HARRY", "WILLIAM &", "FLORENCE CLARA", "BENNETT"}},
      {{william}, 40, {"Mr. & Mrs. WILLIAM GEORGE JOHN", "FITZGERALD-HUNTINGDON"}},
      // A word too wide alone has a line of its own; the surname is whole.
      {{william}, 8, {"Mr. & Mrs.", "WILLIAM", "GEORGE", "JOHN", "FITZGERALD-HUNTINGDON"}},
      {{{"Mr.", "Paul", "White"}, {"Ms.", "Kate", "Green-Lake"}},
       12,
       {"Mr. Paul", "White &", "Ms. Kate", "Green-Lake"}},
  };
  for (const Case& c : cases) EXPECT_EQ(nameLines(c.names, upTo(c.width)), c.lines) << c.width;
  // A null width check means no limit, so even the longest name stays on one line.
  EXPECT_EQ(nameLines({william}, nullptr).size(), 1U);
}

TEST(LabelRules, TemplateLinesWithTheirFields) {
  // The template holds a backslash followed by n in two places and a real newline in one; both end
  // a line. The spouse's given name is never set here, so the second line comes out empty.
  platform::Result<LabelTemplate> t = LabelTemplate::parse(
      "{title} {given} {surname}\\n{spouse_given}\n{address1}, {address3}\\n#{id} {phone}");
  ASSERT_TRUE(t) << t.fault().reason;
  LabelFields f;
  f.title = "Mr.";
  f.given = "Joe";
  f.surname = "Doe";
  f.phone = "555";
  f.address = {"1 Road", "", "Town", "", "", ""};
  f.id = 42;
  // An empty line after filling is left out.
  EXPECT_EQ(t->fill(f), (std::vector<std::string>{"Mr. Joe Doe", "1 Road, Town", "#42 555"}));

  std::string error;
  // An unknown field, a brace left open and a known field in the wrong case. The loop keeps the
  // last reason, so the exact text checked afterwards belongs to {Title}.
  for (const char* bad : {"{name}", "{given", "{Title}"}) {
    const platform::Result<LabelTemplate> parsed = LabelTemplate::parse(bad);
    EXPECT_FALSE(parsed) << bad;
    error = parsed ? std::string() : parsed.fault().reason;
    EXPECT_FALSE(error.empty()) << bad;
  }
  EXPECT_EQ(error, "unknown field {Title}");

  support::ExportDb e;
  e.write(households(), 1);
  e.open();
  LabelRules rules;
  rules.living.today = {2025, 615};
  t = LabelTemplate::parse("{title}|{given}|{surname}|{spouse_given}|{address1}");
  ASSERT_TRUE(t);
  const LabelSet set = makeLabels(e.db, exporting::ExportOrder::byId, rules, &*t, {});
  // For a combined couple the title and surname are the shared ones, and the wife's given name is
  // reached through spouse_given.
  EXPECT_EQ(set.labels[0].lines,
            (std::vector<std::string>{"Mr. & Mrs.|John|Smith|Mary|1 High St"}));
  // With two women the plain fields describe the first one only; from the second, this template
  // takes just the given name.
  EXPECT_EQ(set.labels[3].lines, (std::vector<std::string>{"Ms.|Ida|Fox|Una|4 High St"}));
}

TEST(LabelRules, IndexOrderAndAPersonNamedTwice) {
  testdb::TestDatabase d = households();
  // Alex (20) is named twice, and Kate (18) and Mary (1) come before their husbands. Ned (17) is
  // left out, which changes no label because he has no address.
  d.index = {20, 18, 1, 20, 2, 19, 6, 7, 8, 9, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16};
  support::ExportDb e;
  e.write(d, 1);
  e.open();
  // Needed for the run by index below; the runs by id do without it.
  e.openIndex();
  LabelRules rules;
  rules.living.today = {2025, 615};
  const LabelSet set = makeLabels(e.db, exporting::ExportOrder::byIndex, rules, nullptr, {});
  ASSERT_FALSE(set.fault);
  const std::vector<std::string> got = summary(set);
  // Stops the test before the three fixed positions are read from a list that is too short.
  ASSERT_GE(got.size(), 3u);
  // Alex once; the couples at the man's place; Kate's label at Paul's.
  EXPECT_EQ(got[0], "20: Alex Kay 13 High St");
  EXPECT_EQ(got[1], "2: Mr. & Mrs. John Smith 1 High St");
  EXPECT_EQ(got[2], "19: Mr. Paul White & Ms. Kate Green 12 High St");
  EXPECT_EQ(set.counts.labels, 11);
}

}  // namespace
}  // namespace vestrope::mailing
