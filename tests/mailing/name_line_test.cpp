#include "mailing/name_line.h"

#include <gtest/gtest.h>

#include "export/export_fixture.h"

namespace vestrope::mailing {
namespace {

TEST(MailingText, CutAsTheMailMergeFileAndShownInUtf8) {
  EXPECT_EQ(mailingText("Van  Dyke           "), "Van");
  EXPECT_EQ(mailingText(" Ria                "), " Ria");
  EXPECT_EQ(mailingText("  Hidden"), "");
  // CP437 letters, and a control byte as the screen's glyph.
  EXPECT_EQ(mailingText("M\x81ller \x82t\x92 \x01"), "Müller étÆ ☺");
}

TEST(NameLine, EmptyPartsLeaveNoBlank) {
  EXPECT_EQ(nameLine({"Miss", "Ann", "Brown"}), "Miss Ann Brown");
  EXPECT_EQ(nameLine({"", "Alex", "Kay"}), "Alex Kay");
  EXPECT_EQ(nameLine({"Mr.", "", "Gold"}), "Mr. Gold");
  EXPECT_EQ(nameLine({"Miss", " Ria ", "Van"}), "Miss Ria Van");
  EXPECT_EQ(nameLine({}), "");
}

// A person's own line: the title and surname of F4's line with couples
// apart, whatever the spouse does.
TEST(OwnLines, TitlesAndSurnamesOfF4sOwnLine) {
  support::ExportDb e;
  e.write(support::family(), 1);
  e.open();
  struct Case {
    std::int16_t id;
    bool husbandSurname;
    const char* line;
    bool addressChosen;
  };
  const Case cases[] = {
      {1, true, "Mr. John Smith", true},
      {2, true, "Mrs. Mary Smith", true},  // the couple's address
      {2, false, "Ms. Mary Jones", true},
      {3, true, "Miss Ann Brown", false},
      {4, true, "Ms. Kate Green", true},  // keeps her own surname
      {7, true, "Mrs. Eve Black", true},  // divorced: still his surname
      {13, true, "Alex Kay", false},      // no title for another sex value
      {18, true, "Miss Ria Van", false},
  };
  for (const Case& c : cases) {
    OwnLines own(e.db, c.husbandSurname);
    auto read = db::readPersonView(e.db, c.id);
    ASSERT_TRUE(read.ok && read.present);
    std::optional<OwnLine> line = own.of(read.record);
    ASSERT_TRUE(line) << c.id;
    EXPECT_EQ(line->line(), c.line) << c.id;
    EXPECT_EQ(line->addressChosen, c.addressChosen) << c.id;
  }
  OwnLines own(e.db, true);
  std::optional<OwnLine> mary = own.of(db::readPersonView(e.db, 2).record);
  ASSERT_TRUE(mary);
  EXPECT_EQ(mary->spouseId, 1);
  EXPECT_EQ(mary->address[0], "12 High Street");
  EXPECT_EQ(mary->address[5], "Sangamon");
  EXPECT_EQ(mary->phone, "(555) 987-6543");
}

}  // namespace
}  // namespace vestrope::mailing
