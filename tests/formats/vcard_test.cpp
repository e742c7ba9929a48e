#include "formats/vcard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "formats/vcard_export.h"

namespace vestrope {
namespace {

using formats::vcard::Version;

// Whether `bytes` is whole UTF-8: no sequence cut at either end.
bool wholeUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC0 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Folded lines joined again.
std::string unfolded(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 3, "\r\n ") == 0) {
      i += 2;
      continue;
    }
    out.push_back(bytes[i]);
  }
  return out;
}

TEST(Vcard, FoldsAt75OctetsNeverInsideAUtf8Sequence) {
  const std::string e = "\xC3\xA9";  // é, two octets
  std::string manyE;
  for (int i = 0; i < 100; ++i) manyE += e;
  const std::vector<std::string> lines = {
      "",
      std::string(75, 'a'),
      std::string(76, 'a'),
      std::string(300, 'b'),
      "FN:" + manyE,   // the continuation lines' cuts at 74 would split an é
      "FN:X" + manyE,  // and here the first line's at 75
      "FN:\xE2\x98\xBA" + std::string(72, 'c') + "\xE2\x98\xBA\xE2\x98\xBA",
  };
  for (const std::string& line : lines) {
    const std::string folded = formats::vcard::foldedLine(line);
    ASSERT_GE(folded.size(), 2u);
    EXPECT_EQ(folded.substr(folded.size() - 2), "\r\n");
    std::string unfolded;
    std::size_t at = 0;
    bool first = true;
    while (at < folded.size()) {
      const std::size_t end = folded.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      std::string_view physical(folded.data() + at, end - at);
      EXPECT_LE(physical.size(), 75u) << line;
      if (!first) {
        ASSERT_FALSE(physical.empty());
        EXPECT_EQ(physical[0], ' ');
        physical.remove_prefix(1);
      }
      EXPECT_TRUE(wholeUtf8(physical)) << line;
      unfolded.append(physical);
      first = false;
      at = end + 2;
    }
    EXPECT_EQ(unfolded, line);
  }
  // A line of 75 octets stays whole; one more folds.
  EXPECT_EQ(formats::vcard::foldedLine(std::string(75, 'a')), std::string(75, 'a') + "\r\n");
  EXPECT_EQ(formats::vcard::foldedLine(std::string(76, 'a')), std::string(75, 'a') + "\r\n a\r\n");
  // The é that the 75th octet would split goes to the next line whole.
  EXPECT_EQ(formats::vcard::foldedLine("FN:X" + manyE).substr(0, 79),
            "FN:X" + manyE.substr(0, 70) + "\r\n " + e);
}

TEST(Vcard, EscapesEachValueAsItsPropertyNeeds) {
  EXPECT_EQ(formats::vcard::escapeText("a\\b,c;d\ne"), "a\\\\b\\,c\\;d\\ne");
  EXPECT_EQ(formats::vcard::quotedParameter("12 \"Old\" Row\nx^y, z;"),
            "\"12 ^'Old^' Row^nx^^y, z;\"");
  // A carriage return, alone or before a line feed, is one line break.
  EXPECT_EQ(formats::vcard::escapeText("a\r\nb\rc"), "a\\nb\\nc");
  EXPECT_EQ(formats::vcard::quotedParameter("a\r\nb\rc"), "\"a^nb^nc\"");
  formats::vcard::Card card;
  card.uid = "urn:uuid:0";
  card.formattedName = "Ann, Jr.; X";
  card.surname = "Doe;Roe";
  card.givenNames = "Ann, Jr.";
  card.addressLines = {"1 Main St, Apt 2", "Salem; MA", "back\\slash"};
  const std::string v4 = unfolded(formats::vcard::cardText(card, Version::v4, {}));
  EXPECT_NE(v4.find("\r\nFN:Ann\\, Jr.\\; X\r\n"), std::string::npos) << v4;
  EXPECT_NE(v4.find("\r\nN:Doe\\;Roe;Ann\\, Jr.;;;\r\n"), std::string::npos) << v4;
  // The street's values parted by bare commas, each value's own escaped.
  EXPECT_NE(v4.find(":;;1 Main St\\, Apt 2,Salem\\; MA,back\\\\slash;;;;\r\n"), std::string::npos)
      << v4;
  EXPECT_NE(v4.find("LABEL=\"1 Main St, Apt 2^nSalem; MA^nback\\slash\""), std::string::npos) << v4;
  const std::string v3 = unfolded(formats::vcard::cardText(card, Version::v3, {}));
  EXPECT_NE(v3.find("\r\nLABEL;TYPE=home:1 Main St\\, Apt 2\\nSalem\\; MA\\nback\\\\slash\r\n"),
            std::string::npos)
      << v3;
}

TEST(Vcard, DatesAsEachVersionAllows) {
  struct Case {
    db::StoredDate date;
    const char* v4;  // "" for none
    const char* v3;
  };
  const Case cases[] = {
      {{1950, 312}, "19500312", "1950-03-12"},
      {{1950, 300}, "1950-03", ""},
      {{1950, 0}, "1950", ""},
      {{1950, 7}, "1950", ""},  // a day without its month
      {{0, 312}, "--0312", ""},
      {{0, 1100}, "--11", ""},
      {{0, 9}, "---09", ""},
      {{0, 229}, "--0229", ""},
      {{1951, 229}, "1951", ""},  // no 29th in 1951's February
      {{1952, 229}, "19520229", "1952-02-29"},
      {{1950, 1301}, "1950", ""},
      {{1950, 199}, "1950", ""},
      {{12000, 101}, "--0101", ""},  // a year of five digits is none
      {{-5, 0}, "", ""},
      {{0, 0}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::vcard::dateValue(c.date, Version::v4).value_or(""), c.v4)
        << c.date.year << " " << c.date.monthDay;
    EXPECT_EQ(formats::vcard::dateValue(c.date, Version::v3).value_or(""), c.v3)
        << c.date.year << " " << c.date.monthDay;
  }
}

// A clean number is a tel: URI, its extension ";ext="; anything else is
// kept whole as text (uri ""), and only zeros and marks are no TEL at all.
TEST(Vcard, TelephoneAsATelUriOrText) {
  struct Case {
    const char* phone;
    const char* uri;
    bool tel;
  };
  const Case cases[] = {
      {"555-201-3344", "tel:555-201-3344", true},
      {"+44 1632 96078", "tel:+44-1632-96078", true},
      {"(0221) 12.34/5", "tel:0221-12-34-5", true},
      {"000-555-0012", "tel:000-555-0012", true},
      {"555-1234 x12", "tel:555-1234;ext=12", true},
      {"555 1234 ext 12", "tel:555-1234;ext=12", true},
      {"555-1234 Ext. 7 ", "tel:555-1234;ext=7", true},
      {"5551234x9", "tel:5551234;ext=9", true},
      {"555-1234 extension: 301", "tel:555-1234;ext=301", true},
      {"*31#", "tel:*31#", true},
      {"Tel 555-1234", "", true},
      {"555,123,4567", "", true},
      {"555-1234 x", "", true},
      {"555-1234 ext 12a", "", true},
      {"x12", "", true},
      {"+44 +1632", "", true},
      {"555-1234 or 555-9876", "", true},
      {"none", "", true},
      {"000-000-0000", "", false},
      {"  ", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::vcard::telUri(c.phone).value_or(""), c.uri) << c.phone;
    EXPECT_EQ(formats::vcard::dialable(c.phone), c.tel) << c.phone;
  }
  formats::vcard::Card card;
  card.phone = "Tel 555-1234; home";
  card.sex = 'F';
  const std::string v4 = formats::vcard::cardText(card, Version::v4, {});
  EXPECT_NE(v4.find("\r\nTEL;VALUE=text;TYPE=home:Tel 555-1234\\; home\r\n"), std::string::npos)
      << v4;
  EXPECT_NE(v4.find("\r\nGENDER:F\r\n"), std::string::npos) << v4;
  const std::string v3 = formats::vcard::cardText(card, Version::v3, {});
  EXPECT_NE(v3.find("\r\nTEL;TYPE=home:Tel 555-1234\\; home\r\n"), std::string::npos) << v3;
  EXPECT_NE(v3.find("\r\nX-GENDER:F\r\n"), std::string::npos) << v3;
  card.sex = ' ';
  EXPECT_EQ(formats::vcard::cardText(card, Version::v4, {}).find("GENDER"), std::string::npos);
}

TEST(Vcard, UidIsNameBasedOnTheDatabaseAndThePerson) {
  const db::DatabaseId id{1, 2, 3, 4, 5, 6};
  const std::string uid = formats::vcard::personUid(id, 7);
  EXPECT_EQ(uid, formats::vcard::personUid(id, 7));
  ASSERT_EQ(uid.size(), 9u + 36u);
  EXPECT_EQ(uid.substr(0, 9), "urn:uuid:");
  EXPECT_EQ(uid[9 + 14], '5');                                          // version 5
  EXPECT_NE(std::string("89ab").find(uid[9 + 19]), std::string::npos);  // RFC 4122 variant
  EXPECT_NE(uid, formats::vcard::personUid(id, 8));
  EXPECT_NE(uid, formats::vcard::personUid({1, 2, 3, 4, 5, 7}, 7));
}

// ---------------------------------------------------------------- the rules

constexpr db::StoredDate kToday{2030, 601};

// The cards' test family.
testdb::TestDatabase cardFamily() {
  testdb::TestDatabase d;
  auto person = [&d](std::int16_t id, std::string given, std::string surname, char sex,
                     db::StoredDate birth = {}) -> testdb::TestPerson& {
    testdb::TestPerson& p = testdb::addPerson(d, id, std::move(given), std::move(surname), sex);
    p.birth = birth;
    return p;
  };
  auto marriage = [&d](std::int16_t ref, std::int16_t a, std::int16_t b, db::StoredDate date,
                       std::string status = {}) -> testdb::TestMarriage& {
    d.marriages.push_back({ref, a, b, 0, date, 0, std::move(status)});
    return d.marriages.back();
  };
  auto address = [&d](std::int16_t ref, std::string phone, std::array<std::string, 6> parts) {
    testdb::TestAddress a;
    a.ref = ref;
    a.date = {1990, 101};
    a.phoneText = std::move(phone);
    a.parts = std::move(parts);
    d.addresses.push_back(a);
  };
  // A couple, at the couple's address.
  person(1, "John", "Smith", 'M', {1950, 312}).marriageRef = 1;
  person(2, "Mary", "Jones", 'F', {1952, 0}).marriageRef = 1;
  marriage(1, 1, 2, {1975, 601}).coupleAddressRef = 1;
  address(1, "+44 1632 96078", {"12 High Street", "Thornby", "", "TB1 2AA", "", ""});
  // A divorced couple: she keeps his surname and "Mrs." as F4 gives them.
  person(3, "Tom", "Brown", 'M', {1948, 1105}).marriageRef = 2;
  testdb::TestPerson& ann = person(4, "Ann", "Green", 'F', {0, 229});  // a partial date
  ann.marriageRef = 2;
  ann.addressRef = 2;
  marriage(2, 3, 4, {1970, 0}, "Divorced");
  address(2, "", {"Flat 3, Mill Court", "Seabridge", "", "", "", ""});  // no telephone
  // A widow, and her husband, who has died.
  testdb::TestPerson& edith = person(5, "Edith", "Cole", 'F', {1940, 101});
  edith.marriageRef = 3;
  edith.addressRef = 3;
  testdb::TestPerson& george = person(6, "George", "Cole", 'M', {1938, 101});
  george.marriageRef = 3;
  george.death = {2001, 0};
  marriage(3, 6, 5, {1960, 0});
  address(3, "000-000-0000", {"Rose Cottage", "", "", "", "", ""});
  // Born 120 years before today, no death recorded.
  person(7, "Old", "Timer", 'M', {1910, 101});
  // CP437 letters, a comma and a semicolon in the name.
  person(8,
         "Ren\x82"
         "e; Zo\x89",
         "M\x81ller, Jr.", 'F');
  // A name long enough to fold, of two-octet letters.
  person(9, std::string(30, '\x82'), std::string(20, '\x81'), 'F');
  // An empty record.
  person(10, "", "", ' ');
  return d;
}

struct Cards {
  std::vector<std::string> order;  // the UIDs in the file's order
  // UID -> property line (unfolded, name and parameters included) by the
  // name before its ':' or ';'.
  std::map<std::string, std::map<std::string, std::string>> byUid;

  // The card of a UID; an empty one when the file has none.
  std::map<std::string, std::string> of(const std::string& uid) const {
    auto found = byUid.find(uid);
    return found == byUid.end() ? std::map<std::string, std::string>{} : found->second;
  }
};

Cards parseCards(const std::string& bytes) {
  const std::string lines = unfolded(bytes);
  Cards cards;
  std::map<std::string, std::string> card;
  std::size_t at = 0;
  while (at < lines.size()) {
    const std::size_t end = lines.find("\r\n", at);
    if (end == std::string::npos) break;
    const std::string line = lines.substr(at, end - at);
    at = end + 2;
    const std::string name = line.substr(0, line.find_first_of(":;"));
    if (line == "BEGIN:VCARD") {
      card.clear();
    } else if (line == "END:VCARD") {
      cards.order.push_back(card["UID"]);
      cards.byUid[card["UID"]] = card;
    } else {
      card[name] = name == "UID" ? line.substr(4) : line;
    }
  }
  return cards;
}

struct CardRun {
  std::string bytes;
  Cards cards;
  formats::VcardCounts counts;
};

CardRun runCards(support::ExportDb& e, Version version, mailing::LivingRule rule = {},
                 exporting::ExportOrder order = exporting::ExportOrder::byId) {
  if (rule.today == db::StoredDate{}) rule.today = kToday;
  formats::VcardRun run;
  run.version = version;
  run.living = rule;
  run.revision = std::chrono::sys_days{std::chrono::year{2030} / 6 / 1} + std::chrono::hours{13};
  support::StringSink sink;
  const formats::VcardResult result = formats::exportCards(e.db, order, run, sink);
  EXPECT_FALSE(result.fault);
  EXPECT_TRUE(sink.finished);
  return {sink.bytes, parseCards(sink.bytes), result.counts};
}

std::string uidOf(std::int16_t id) {
  return formats::vcard::personUid(testdb::kTestDatabaseId, id);
}

TEST(VcardCards, EachLivingPersonsCardHoldsTheRunsValues) {
  support::ExportDb e;
  e.write(cardFamily(), 1);
  e.open();
  const CardRun v4 = runCards(e, Version::v4);
  const std::string longGiven = [] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "é";
    return s;
  }();
  const std::string longSurname = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "ü";
    return s;
  }();
  struct Case {
    std::int16_t id;
    std::string fn, n, gender, bday, anniversary, adr, tel;
    std::int16_t spouse;  // the RELATED card's person, 0 for none
  };
  const std::string coupleAdr =
      "ADR;TYPE=home;LABEL=\"12 High Street^nThornby^nTB1 2AA\":;;12 High Street,Thornby,TB1 "
      "2AA;;;;";
  const std::vector<Case> cases = {
      {1, "FN:John Smith", "N:Smith;John;;Mr.;", "GENDER:M", "BDAY:19500312",
       "ANNIVERSARY:19750601", coupleAdr, "TEL;VALUE=uri;TYPE=home:tel:+44-1632-96078", 2},
      {2, "FN:Mary Smith", "N:Smith;Mary;;Mrs.;", "GENDER:F", "BDAY:1952", "ANNIVERSARY:19750601",
       coupleAdr, "TEL;VALUE=uri;TYPE=home:tel:+44-1632-96078", 1},
      {3, "FN:Tom Brown", "N:Brown;Tom;;Mr.;", "GENDER:M", "BDAY:19481105", "", "", "", 0},
      {4, "FN:Ann Brown", "N:Brown;Ann;;Mrs.;", "GENDER:F", "BDAY:--0229", "",
       "ADR;TYPE=home;LABEL=\"Flat 3, Mill Court^nSeabridge\":;;Flat 3\\, Mill Court,Seabridge;;;;",
       "", 0},
      // The widow: her anniversary stays, her husband has no card to name.
      {5, "FN:Edith Cole", "N:Cole;Edith;;Mrs.;", "GENDER:F", "BDAY:19400101", "ANNIVERSARY:1960",
       "ADR;TYPE=home;LABEL=\"Rose Cottage\":;;Rose Cottage;;;;", "", 0},
      {8, "FN:Renée\\; Zoë Müller\\, Jr.", "N:Müller\\, Jr.;Renée\\; Zoë;;Miss;", "GENDER:F", "",
       "", "", "", 0},
      {9, "FN:" + longGiven + " " + longSurname, "N:" + longSurname + ";" + longGiven + ";;Miss;",
       "GENDER:F", "", "", "", "", 0},
  };
  ASSERT_EQ(v4.cards.order.size(), cases.size()) << v4.bytes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(v4.cards.order[i], uidOf(c.id));  // in the run's order
    std::map<std::string, std::string> card = v4.cards.of(uidOf(c.id));
    EXPECT_EQ(card["VERSION"], "VERSION:4.0");
    EXPECT_EQ(card["FN"], c.fn);
    EXPECT_EQ(card["N"], c.n);
    EXPECT_EQ(card["GENDER"], c.gender);
    EXPECT_EQ(card["BDAY"], c.bday);
    EXPECT_EQ(card["ANNIVERSARY"], c.anniversary);
    EXPECT_EQ(card["ADR"], c.adr);
    EXPECT_EQ(card["TEL"], c.tel);
    EXPECT_EQ(card["RELATED"], c.spouse ? "RELATED;TYPE=spouse:" + uidOf(c.spouse) : "");
    EXPECT_EQ(card["REV"], "REV:20300601T130000Z");
  }
  EXPECT_EQ(v4.counts.cards, 7);
  EXPECT_EQ(v4.counts.deceased, 2);     // George, and the man born 120 years ago
  EXPECT_EQ(v4.counts.withoutName, 1);  // the empty record
  EXPECT_EQ(v4.counts.withoutAddress, 3);
  // The long name folds, and every physical line is whole UTF-8.
  EXPECT_NE(v4.bytes.find("\r\n "), std::string::npos);
  for (std::size_t at = 0, end; (end = v4.bytes.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    EXPECT_LE(end - at, 75u);
    EXPECT_TRUE(wholeUtf8(std::string_view(v4.bytes).substr(at, end - at)));
  }

  // 3.0: whole dates only, the label a property of its own, the telephone
  // as it stands, no anniversary and no RELATED.
  const CardRun v3 = runCards(e, Version::v3);
  ASSERT_EQ(v3.cards.order, v4.cards.order);  // the same UIDs
  std::map<std::string, std::string> john = v3.cards.of(uidOf(1));
  EXPECT_EQ(john["VERSION"], "VERSION:3.0");
  EXPECT_EQ(john["BDAY"], "BDAY:1950-03-12");
  EXPECT_EQ(john["ADR"], "ADR;TYPE=home:;;12 High Street,Thornby,TB1 2AA;;;;");
  EXPECT_EQ(john["LABEL"], "LABEL;TYPE=home:12 High Street\\nThornby\\nTB1 2AA");
  EXPECT_EQ(john["TEL"], "TEL;TYPE=home:+44 1632 96078");
  EXPECT_EQ(john["REV"], "REV:2030-06-01T13:00:00Z");
  EXPECT_EQ(john.count("ANNIVERSARY") + john.count("RELATED"), 0u);
  EXPECT_EQ(v3.cards.of(uidOf(2)).count("BDAY"), 0u);  // a year alone
  EXPECT_EQ(v3.cards.of(uidOf(4)).count("BDAY"), 0u);  // a month and day alone
}

TEST(VcardCards, TheLivingRuleAndItsSwitches) {
  support::ExportDb e;
  e.write(cardFamily(), 1);
  e.open();
  struct Case {
    mailing::LivingRule rule;
    std::set<std::int16_t> carded;  // of the deceased and the old
    int deceased;
  };
  const Case cases[] = {
      {{false, 110, kToday}, {}, 2},
      {{false, 0, kToday}, {7}, 1},
      {{false, 121, kToday}, {7}, 1},
      {{true, 110, kToday}, {6, 7}, 0},
  };
  for (const Case& c : cases) {
    const CardRun run = runCards(e, Version::v4, c.rule);
    for (std::int16_t id : {6, 7})
      EXPECT_EQ(run.cards.byUid.count(uidOf(id)), c.carded.count(id)) << id;
    EXPECT_EQ(run.counts.deceased, c.deceased);
    // With her husband's card in the file the widow names him.
    EXPECT_EQ(run.cards.of(uidOf(5))["RELATED"],
              c.carded.count(6) ? "RELATED;TYPE=spouse:" + uidOf(6) : "");
  }
}

TEST(VcardCards, TheRunsSelectionAndOrder) {
  testdb::TestDatabase d = cardFamily();
  d.selected = {1, 3, 4, 5};     // Mary is not selected
  d.index = {5, 4, 4, 3, 2, 1};  // Ann twice
  support::ExportDb e;
  e.write(d, 1);
  e.open(false);
  e.openIndex();
  const CardRun run = runCards(e, Version::v4, {}, exporting::ExportOrder::byIndex);
  EXPECT_EQ(run.cards.order, (std::vector<std::string>{uidOf(5), uidOf(4), uidOf(3), uidOf(1)}));
  // John's wife has no card in this file: no RELATED, the anniversary stays.
  EXPECT_EQ(run.cards.of(uidOf(1)).count("RELATED"), 0u);
  EXPECT_EQ(run.cards.of(uidOf(1))["ANNIVERSARY"], "ANNIVERSARY:19750601");
}

TEST(VcardCards, AFailedWriteIsTheExportFilesFault) {
  support::ExportDb e;
  e.write(cardFamily(), 1);
  e.open();
  formats::VcardRun run;
  run.living.today = kToday;
  support::StringSink sink;
  sink.failAfter = 1;
  sink.err = 28;  // ENOSPC
  const formats::VcardResult result =
      formats::exportCards(e.db, exporting::ExportOrder::byId, run, sink);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->role, exporting::kExportFileRole);
  EXPECT_EQ(result.fault->err, 28);
  EXPECT_FALSE(sink.finished);
}

}  // namespace
}  // namespace vestrope
