#include "formats/mailing_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "formats/csv.h"
#include "formats/json.h"

namespace vestrope {
namespace {

using testdb::TestMarriage;
using testdb::TestPerson;

constexpr db::StoredDate kToday{2030, 601};

// Households where the letters' rules and F4's lines part.
testdb::TestDatabase letters() {
  testdb::TestDatabase d;
  auto person = [&d](std::int16_t id, std::string given, std::string surname, char sex,
                     std::int16_t marriageRef = 0, std::int16_t addressRef = 0) -> TestPerson& {
    TestPerson& p = testdb::addPerson(d, id, std::move(given), std::move(surname), sex);
    p.marriageRef = marriageRef;
    p.addressRef = addressRef;
    p.birth = {1960, 101};
    return p;
  };
  auto marriage = [&d](std::int16_t ref, std::int16_t a, std::int16_t b,
                       std::int16_t coupleAddressRef = 0) {
    TestMarriage m;
    m.ref = ref;
    m.partner1Id = a;
    m.partner2Id = b;
    m.coupleAddressRef = coupleAddressRef;
    d.marriages.push_back(m);
  };
  // A couple at the couple's address, the wife first.
  person(1, "Mary", "Jones", 'F', 1);
  person(2, "John", "Smith", 'M', 1);
  marriage(1, 2, 1, 1);
  // He has no address; she keeps her own surname and has one.
  person(3, "Tom", "White", 'M', 2);
  person(4, "Kate", "Gr\x81n", 'F', 2, 2).keepsOwnSurname = true;
  marriage(2, 3, 4);
  // Two women.
  person(5, "Ida", "Fox", 'F', 3);
  person(6, "Una", "Roe", 'F', 3);
  marriage(3, 5, 6, 3);
  // A widow: her husband is dead, her letter is her own.
  person(7, "Bob", "Brown", 'M', 4).death = {1990, 0};
  person(8, "Ann", "Brown", 'F', 4);
  marriage(4, 7, 8, 4);
  // Nowhere to send it; and born 120 years ago.
  person(9, "Ned", "Nil", 'M');
  person(10, "Old", "Oak", 'M', 0, 5).birth = {1910, 101};
  // His first wife still names him; he and his second wife name each other.
  person(11, "Lisa", "Stone", 'F', 5, 6);
  person(12, "Ray", "Stone", 'M', 6);
  person(13, "Jane", "Lake", 'F', 6);
  marriage(5, 12, 11);
  marriage(6, 12, 13, 7);
  for (std::int16_t ref = 1; ref <= 7; ++ref) {
    testdb::TestAddress a;
    a.ref = ref;
    a.date = {2000, 101};
    a.phoneText = "0612 " + std::to_string(ref);
    a.parts = {std::to_string(ref) + " High St", "", "Town", "", "01234", ""};
    d.addresses.push_back(a);
  }
  return d;
}

struct Letters {
  std::string bytes;
  formats::MailingResult result;
};

Letters run(support::ExportDb& e, exporting::LineFormat& format, exporting::ExportFlags flags) {
  formats::MailingRun mailingRun;
  mailingRun.flags = flags;
  mailingRun.living.today = kToday;
  support::StringSink sink;
  Letters out;
  out.result = formats::exportMailing(e.db, exporting::ExportOrder::byId, mailingRun, format, sink);
  EXPECT_TRUE(sink.finished);
  out.bytes = sink.bytes;
  return out;
}

exporting::ExportFlags startFlags() { return exporting::fixExportFlags(16 | 32 | 64, false, true); }

// One line a label, at the label's person, with the label's address and
// its first line; F4's columns as F4 gives them otherwise.
TEST(MailingExport, OneLineALetterToTheLabelsAddressees) {
  support::ExportDb e;
  e.write(letters(), 2);
  e.open();
  const std::vector<std::int16_t> selection = e.db.selectionTable;
  formats::CsvFormat csv(formats::DateStyle::iso, true, false);
  const Letters got = run(e, csv, startFlags());
  ASSERT_FALSE(got.result.fault);
  EXPECT_EQ(got.bytes,
            "id,title,surname,given_names,spouse_given_names,phone,address1,address2,address3,"
            "address4,address5,address6,name_line\r\n"
            "2,Mr. & Mrs.,Smith,John,Mary,0612 1,1 High St,,Town,,01234,,Mr. & Mrs. John Smith\r\n"
            // The wife's address on his line, as on the label.
            "3,Mr. & Mrs.,White,Tom,Kate,0612 2,2 High St,,Town,,01234,,"
            "Mr. Tom White & Ms. Kate Gr\xC3\xBCn\r\n"
            // F4 would fold the first woman into nothing: her own line,
            // with her wife's surname as F4's rule gives it.
            "5,Mrs.,Roe,Ida,,0612 3,3 High St,,Town,,01234,,Ms. Ida Fox & Ms. Una Roe\r\n"
            "8,Mrs.,Brown,Ann,,0612 4,4 High St,,Town,,01234,,Mrs. Ann Brown\r\n"
            "11,Mrs.,Stone,Lisa,,0612 6,6 High St,,Town,,01234,,Mrs. Lisa Stone\r\n"
            "12,Mr. & Mrs.,Stone,Ray,Jane,0612 7,7 High St,,Town,,01234,,Mr. & Mrs. Ray Stone\r\n");
  const mailing::LabelCounts& n = got.result.counts;
  EXPECT_EQ(n.labels, 6);
  EXPECT_EQ(n.deceased, 2);
  EXPECT_EQ(n.withoutAddress, 1);
  EXPECT_EQ(n.couplesCombined, 4);
  EXPECT_EQ(n.ownLabels, 2);  // the widow, and the first wife
  EXPECT_EQ(got.result.listed.size(), 9u);
  EXPECT_EQ(e.db.selectionTable, selection);  // given back as it was

  // Couples apart and every column: each living person with an address
  // has a line of her own, as F4's line with couples off.
  formats::JsonFormat jsonl(formats::DateStyle::iso, false);
  exporting::ExportFlags apart = exporting::fixExportFlags(127 & ~64, false, true);
  const Letters own = run(e, jsonl, apart);
  ASSERT_FALSE(own.result.fault);
  EXPECT_EQ(own.result.counts.labels, 9);
  EXPECT_NE(own.bytes.find("\"id\":4,\"parent1_id\":0,\"parent2_id\":0,\"spouse_id\":3,\"title\":"
                           "\"Ms.\",\"surname\":\"Gr\xC3\xBCn\""),
            std::string::npos)
      << own.bytes;
  EXPECT_NE(own.bytes.find(",\"name_line\":\"Ms. Kate Gr\xC3\xBCn\"}\n"), std::string::npos)
      << own.bytes;
  EXPECT_EQ(own.bytes.find("\"id\":3,"), std::string::npos);  // Tom has no address
}

TEST(MailingExport, ANameLineIsQuotedOnceAndAFailedWriteIsTheExportFilesFault) {
  testdb::TestDatabase d;
  TestPerson p;
  p.id = 1;
  p.givenNames = "Ann \"Nan\"";
  p.surname = "O'Day";
  p.sex = 'F';
  p.addressRef = 1;
  d.persons.push_back(p);
  testdb::TestAddress a;
  a.ref = 1;
  a.parts = {"1 Elm Row", "", "", "", "", ""};
  d.addresses.push_back(a);
  support::ExportDb e;
  e.write(d, 2);
  e.open();
  formats::CsvFormat tsv(formats::DateStyle::iso, false, false, formats::kTabSeparated);
  const Letters got = run(e, tsv, exporting::fixExportFlags(16, false, true));
  EXPECT_EQ(got.bytes,
            "1\tMiss\tO'Day\t\"Ann \"\"Nan\"\"\"\t\t1 Elm Row\t\t\t\t\t\t\"Miss Ann \"\"Nan\"\" "
            "O'Day\"\n");

  formats::MailingRun mailingRun;
  mailingRun.flags = exporting::fixExportFlags(16, false, true);
  mailingRun.living.today = kToday;
  support::StringSink broken;
  broken.failAfter = 1;
  broken.err = 28;
  const formats::MailingResult failed =
      formats::exportMailing(e.db, exporting::ExportOrder::byId, mailingRun, tsv, broken);
  ASSERT_TRUE(failed.fault);
  EXPECT_EQ(failed.fault->role, exporting::kExportFileRole);
  EXPECT_EQ(failed.fault->err, 28);
}

}  // namespace
}  // namespace vestrope
