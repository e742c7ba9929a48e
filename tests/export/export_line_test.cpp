#include "export/export_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/export_fixture.h"

namespace vestrope::exporting {
namespace {

using support::family;

constexpr std::int16_t kStartOptions = 112;  // options 5, 6 and 7
constexpr std::int16_t kEveryOption = 127;

class ExportLine : public ::testing::Test, public support::ExportDb {
 public:
  void open(std::int16_t layoutVersion, const testdb::TestDatabase& data = family()) {
    write(data, layoutVersion);
    ExportDb::open();
  }
  // The person's line as built, or "folded"; a line's counts are added
  // to `counted`.
  std::string line(std::int16_t id, const ExportFlags& flags) {
    ExportLineBuilder builder(db, flags);
    db::ReadResult<db::PersonView> person = db::readPersonView(db, id);
    EXPECT_TRUE(person.ok && person.present);
    switch (builder.build(person.record)) {
      case ExportLineBuilder::Outcome::line:
        for (std::size_t k = 0; k < counted.size(); ++k) counted[k] += builder.lineCounts()[k];
        return builder.line();
      case ExportLineBuilder::Outcome::folded:
        return "folded";
      default:
        return "fault";
    }
  }

  std::array<int, counter::count> counted{};
};

struct LineCase {
  std::int16_t id;
  std::string expected;
};

void expectLines(ExportLine& t, const ExportFlags& flags, const std::vector<LineCase>& cases,
                 std::string_view suffix) {
  for (const LineCase& c : cases) {
    std::string expected = c.expected == "folded" ? c.expected : c.expected + std::string(suffix);
    EXPECT_EQ(t.line(c.id, flags), expected) << "person " << c.id;
  }
}

// n empty text columns.
std::string empties(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += R"(,"")";
  return out;
}
const std::string kNoAddress1 = empties(6);
const std::string kNoAddress2 = empties(7);

TEST_F(ExportLine, StartOptionsGiveElevenColumnsWithTitlesAndCouples) {
  open(0);
  const ExportFlags flags = fixExportFlags(kStartOptions, false, false);
  expectLines(
      *this, flags,
      {
          // Equal dates: the couple's address.
          {1,
           R"(1,"Mr. & Mrs.","Smith","John","Mary","555-987-6543","12 High Street","Springfield","Illinois","USA","62701")"},
          {2, "folded"},
          {3, R"(3,"Miss","Brown","Ann")" + empties(1) + kNoAddress1},
          // Keeps her own surname: her own line, and still on her husband's.
          {4,
           R"(4,"Ms.","Green","Kate","","000-555-0012","7 Elm Court","Dover","DE","US","19901")"},
          // Own address a year later than the couple's: the own address.
          {5,
           R"(5,"Mr. & Mrs.","White","Paul","Kate","212-555-0001","99 Park Ave","New York","NY","US","10001")"},
          // Divorced: no couple line, but still "Mrs." under his surname.
          {6, R"(6,"Mr.","Black","Bob")" + empties(1) + kNoAddress1},
          {7, R"(7,"Mrs.","Black","Eve","","000-000-0000","3 Side St","Salem","MA","US","01970")"},
          // The first wife folds although his couple line names the second.
          {8, R"(8,"Mr. & Mrs.","Stone","Tom","Jane")" + kNoAddress1},
          {9, "folded"},
          {10, "folded"},
          {13, R"(13,"","Kay","Alex")" + empties(1) + kNoAddress1},
          // Two men: a couple line each; two women: no line at all.
          {14, R"(14,"Mr. & Mrs.","Park","Lee","Sam")" + kNoAddress1},
          {15, R"(15,"Mr. & Mrs.","Park","Sam","Lee")" + kNoAddress1},
          {16, "folded"},
          {17, "folded"},
          {18, R"(18,"Miss","Van"," Ria")" + empties(1) + kNoAddress1},
          {19, R"(19,"Mr.","","Al")" + empties(1) + kNoAddress1},
      },
      "\r\n");
}

TEST_F(ExportLine, WifeOfAnUnselectedHusbandHasHerOwnLine) {
  open(0);
  db.selectionTable[11] = 0;
  // No own address: the couple's address.
  const std::string address = R"(,"001-002-0003","Farm Lane","Ames","IA","US","50010")"
                              "\r\n";
  EXPECT_EQ(line(12, fixExportFlags(kStartOptions, false, false)),
            R"(12,"Mrs.","Gold","Sue","")" + address);
  // Without the husband's surname she is "Ms." under her own.
  EXPECT_EQ(line(12, fixExportFlags(kStartOptions & ~32, false, false)),
            R"(12,"Ms.","Silver","Sue","")" + address);
  // In index order the INDEX header's bit decides, not option 6.
  EXPECT_EQ(line(12, fixExportFlags(kStartOptions, true, false)),
            R"(12,"Ms.","Silver","Sue","")" + address);
  EXPECT_EQ(line(12, fixExportFlags(kStartOptions & ~32, true, true)),
            R"(12,"Mrs.","Gold","Sue","")" + address);
}

TEST_F(ExportLine, WithoutCombiningEveryoneHasALineOfTenColumns) {
  open(0);
  const ExportFlags flags = fixExportFlags(16 + 32, false, false);
  expectLines(
      *this, flags,
      {
          {1,
           R"(1,"Mr.","Smith","John","555-987-6543","12 High Street","Springfield","Illinois","USA","62701")"},
          {2,
           R"(2,"Mrs.","Smith","Mary","555-987-6543","12 High Street","Springfield","Illinois","USA","62701")"},
          {16, R"(16,"Mrs.","Fox","Ida","","","","","","")"},
      },
      "\r\n");
}

TEST_F(ExportLine, TextColumnsAreTheStoredBytesUnchanged) {
  // A CR LF, quotes, commas and other control bytes of a name go into the
  // line as they are stored: nothing escaped, the line not broken there.
  const std::string surname = "Ash\r\nDown";
  const std::string given = std::string("Al \"B,\x01\x1b\x7f") + '\0' + "C";
  testdb::TestDatabase d;
  d.persons = {{.id = 1, .surname = surname, .givenNames = given, .sex = 'M'}};
  open(0, d);
  EXPECT_EQ(line(1, fixExportFlags(16 + 32, false, false)),
            "1,\"Mr.\",\"" + surname + "\",\"" + given + "\"" + kNoAddress1 + "\r\n");
}

TEST_F(ExportLine, EveryOptionInLayoutTwoGivesTwentyFiveColumns) {
  open(1);
  const ExportFlags flags = fixExportFlags(kEveryOption, false, false);
  expectLines(
      *this, flags,
      {
          {1,
           R"(1,20,21,2,"Mr. & Mrs.","Smith","John",18500312,"Boston",19201231," Salem","Mary",18550101,"Dover","","",18750615,"Chicago","(555) 987-6543","12 High Street","Springfield","Illinois","USA","62701","Sangamon")"},
          {3, R"(3,0,0,0,"Miss","Brown","Ann",19000000)" + empties(10) + kNoAddress2},
          // keepsOwnSurname: her own line, and the spouse ID column names him.
          {4, R"(4,0,0,5,"Ms.","Green","Kate")" + empties(12) +
                  R"(,"7 Elm Court","Dover","DE","US","19901","")"},
      },
      "\r\n");
}

TEST_F(ExportLine, CountsLinesPlacesMarriagesAndAddresses) {
  open(1);
  const ExportFlags flags = fixExportFlags(kEveryOption, false, false);
  line(1, flags);
  // Boston, Dover and Chicago count; " Salem" and the empty places do not.
  EXPECT_EQ(counted[counter::lines], 1);
  EXPECT_EQ(counted[counter::places], 3);
  EXPECT_EQ(counted[counter::marriages], 1);
  EXPECT_EQ(counted[counter::addresses], 1);
  line(3, flags);
  line(2, flags);  // folded: counts nothing
  EXPECT_EQ(counted[counter::lines], 2);
  EXPECT_EQ(counted[counter::marriages], 1);
  EXPECT_EQ(counted[counter::addresses], 1);
  for (counter::Index k : {counter::parentIds, counter::lifeDates, counter::husbandSurname,
                           counter::couples, counter::spare8, counter::spare9})
    EXPECT_EQ(counted[k], 0) << k;
}

TEST_F(ExportLine, ReferencesThatNameNothingAreNoReferences) {
  open(0);
  const ExportFlags start = fixExportFlags(kStartOptions, false, false);
  const ExportFlags every = fixExportFlags(kEveryOption, false, false);
  // Marriage, places and address past the end of their files.
  EXPECT_EQ(line(20, start), R"(20,"Miss","Lost","Meg")" + empties(1) + kNoAddress1 + "\r\n");
  EXPECT_EQ(line(20, every),
            R"(20,0,0,0,"Miss","Lost","Meg")" + empties(11) + kNoAddress1 + "\r\n");
  // A negative marriage reference is no marriage: "Miss", never "Ms.".
  EXPECT_EQ(line(21, start), R"(21,"Miss","Neg","Nan")" + empties(1) + kNoAddress1 + "\r\n");
  // A spouse the NAME file does not hold is no spouse: own surname,
  // spouse ID 0; a couple's address past the end is no address.
  EXPECT_EQ(line(22, every), R"(22,0,0,0,"Mrs.","Far","Ona")" + empties(11) + kNoAddress1 + "\r\n");
}

TEST_F(ExportLine, SignsOfNumbersAndDatesAndTheAddressOfADivorce) {
  testdb::TestDatabase d;
  d.persons = {{.id = 1,
                .surname = "Neg",
                .givenNames = "Al",
                .sex = 'M',
                .birth = {-1850, 312},
                .death = {-1900, 0},
                .parent1Id = -5,
                .parent2Id = -32768,
                .marriageRef = 1,
                .addressRef = 2},
               {.id = 2,
                .surname = "Oak",
                .givenNames = "Bea",
                .sex = 'F',
                .birth = {0, -101},
                .marriageRef = 1},
               {.id = 3,
                .surname = "Day",
                .givenNames = "Cy",
                .sex = 'M',
                .marriageRef = 2,
                .addressRef = 3}};
  d.marriages = {{.ref = 1,
                  .partner1Id = 1,
                  .partner2Id = 2,
                  .coupleAddressRef = 1,
                  .date = {1890, 0},
                  .status = "Divorced"},
                 {.ref = 2, .partner1Id = 3, .partner2Id = 0, .coupleAddressRef = 1}};
  d.addresses = {{.ref = 1,
                  .date = {1900, 101},
                  .phoneArea = 1,
                  .phoneExchange = 2,
                  .phoneLine = 3,
                  .parts = {"Couple Rd"}},
                 {.ref = 2, .date = {1900, 101}, .parts = {"Own Rd"}},
                 {.ref = 3, .date = {1900, 102}, .parts = {"Later Rd"}}};
  open(0, d);
  const ExportFlags flags = fixExportFlags(1 + 2 + 8 + 16 + 32 + 64, false, false);
  const std::string coupleAddress = R"(,"001-002-0003","Couple Rd","","","","")"
                                    "\r\n";
  // Negative IDs are written as their digits; a date is written when one
  // of its words is above 0; a divorce's couple's address still wins on
  // an equal date.
  EXPECT_EQ(line(1, flags),
            R"(1,5,32768,2,"Mr.","Neg","Al",00000312,"","","","",18900000)" + coupleAddress);
  // Divorced, no address of her own: the husband's surname and the
  // couple's address.
  EXPECT_EQ(line(2, flags),
            R"(2,0,0,1,"Mrs.","Neg","Bea","","","","","",18900000)" + coupleAddress);
  // Own address one day later; a marriage without a date still counts.
  EXPECT_EQ(line(3, flags),
            R"(3,0,0,0,"Mr.","Day","Cy","","","","","","","000-000-0000","Later Rd","","","","")"
            "\r\n");
  EXPECT_EQ(counted[counter::lines], 3);
  EXPECT_EQ(counted[counter::places], 0);
  EXPECT_EQ(counted[counter::marriages], 3);
  EXPECT_EQ(counted[counter::addresses], 3);
}

TEST(ExportTitle, EachRuleInItsOrder) {
  struct Case {
    TitleFacts facts;
    std::string_view title;
  };
  const Case cases[] = {
      // The couple line comes first, whatever else holds (two men too).
      {{.sex = 'M', .married = true, .coupleLine = true}, "Mr. & Mrs."},
      {{.sex = 'F', .married = true, .husbandSurname = true, .coupleLine = true}, "Mr. & Mrs."},
      {{.sex = 'M'}, "Mr."},
      {{.sex = 'M', .married = true, .husbandSurname = true}, "Mr."},
      // Neither "M" nor "F": no title at all.
      {{.sex = 'X', .married = true, .husbandSurname = true}, ""},
      {{.sex = 'f'}, ""},
      {{.sex = ' '}, ""},
      // Never married: "Miss", whatever the surname rules.
      {{.sex = 'F'}, "Miss"},
      {{.sex = 'F', .husbandSurname = true}, "Miss"},
      {{.sex = 'F', .keepsOwnSurname = true, .husbandSurname = true}, "Miss"},
      {{.sex = 'F', .married = true, .husbandSurname = true}, "Mrs."},
      {{.sex = 'F', .married = true, .keepsOwnSurname = true, .husbandSurname = true}, "Ms."},
      {{.sex = 'F', .married = true}, "Ms."},
      {{.sex = 'F', .married = true, .keepsOwnSurname = true}, "Ms."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titleText(c.facts), c.title)
        << "sex " << c.facts.sex << " married " << c.facts.married << " keeps "
        << c.facts.keepsOwnSurname << " husband's " << c.facts.husbandSurname << " couple "
        << c.facts.coupleLine;
}

// The columns of a line by the flags: 3, the parent IDs (and the spouse
// ID), the person's and the spouse's columns, the marriage, the address.
int expectedColumns(const ExportFlags& f, bool layout2) {
  const int person = 1 + (f.withLifeDates ? 2 + (f.withPlaces ? 2 : 0) : 0);
  return 3 + (f.withParentIds ? 2 + (f.withMarriage ? 1 : 0) : 0) + person +
         (f.combineCouples ? person : 0) + (f.withMarriage ? 1 + (f.withPlaces ? 1 : 0) : 0) +
         (f.withAddress ? 6 + (layout2 ? 1 : 0) : 0);
}

// The family's values hold no commas, so the commas count the columns.
int columnsOf(const std::string& line) {
  EXPECT_TRUE(line.ends_with("\r\n")) << line;
  return 1 + static_cast<int>(std::count(line.begin(), line.end(), ','));
}

TEST_F(ExportLine, EveryCombinationOfOptionsHasItsNumberOfColumns) {
  for (std::int16_t layout : {0, 1}) {
    open(layout);
    // A couple line, a single person, and a married woman with a line of her own.
    for (std::int16_t id : {1, 3, 4}) {
      for (std::int16_t options = 0; options < 128; ++options) {
        for (bool indexOrder : {false, true}) {
          const ExportFlags flags = fixExportFlags(options, indexOrder, true);
          EXPECT_EQ(columnsOf(line(id, flags)), expectedColumns(flags, layout != 0))
              << "layout " << layout << " person " << id << " options " << options;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vestrope::exporting
