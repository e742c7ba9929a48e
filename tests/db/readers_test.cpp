/*
 * Checks how stored bytes become person, address, marriage and place views. The first tests lay
 * out single records by hand and pass them straight to the view functions. The later ones write
 * whole files, take NAME into a Database before the files that are checked against it, and then
 * read records by number. Those reads answer in two parts: `ok` is false when the file is not
 * open, while `present` is false when the file holds no such record.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "db/database.h"
#include "db/db_fixture.h"

namespace vestrope::db {
namespace {

using testdb::Bytes;
using testdb::putByte;
using testdb::putText;
using testdb::putWord;

// Text fields keep their full stored width, so an expected value needs the trailing spaces too. A
// text longer than `width` would be cut.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Nearly every field gets a value of its own, so reading one at a neighbour's offset fails the
// test.
TEST(Records, PersonFieldsAtTheirOffsets) {
  Bytes r(kNameRecordLength, 0);
  putWord(r, 3, 11);
  putWord(r, 5, 12);
  putWord(r, 13, 21);
  putWord(r, 15, 22);
  putWord(r, 19, 23);
  // The flag is the top bit of this byte alone: 0x81 has it set, while 0x7F further down has every
  // other bit set and must read as false.
  putByte(r, 34, 0x81);
  putByte(r, 37, 'F');
  putWord(r, 38, 1921);
  putWord(r, 40, 1225);
  putWord(r, 44, 1999);
  // A negative word has to come back as -2 and not 65534, so the field is read as signed.
  putWord(r, 46, -2);
  putText(r, 50, 20, "Calloway");
  putText(r, 70, 30, "Edith Rose");
  // The 7 is nowhere in the record; the view takes the person's id from the caller.
  PersonView p = viewPerson(r, 7);
  EXPECT_EQ(p.personId, 7);
  EXPECT_EQ(p.parent1Id, 11);
  EXPECT_EQ(p.parent2Id, 12);
  EXPECT_EQ(p.placesRef, 21);
  EXPECT_EQ(p.marriageRef, 22);
  EXPECT_EQ(p.addressRef, 23);
  EXPECT_TRUE(p.keepsOwnSurname());
  EXPECT_EQ(p.sex, 'F');
  EXPECT_EQ(p.birth, (StoredDate{1921, 1225}));
  EXPECT_EQ(p.death, (StoredDate{1999, -2}));
  EXPECT_EQ(p.surname, padded("Calloway", 20));
  EXPECT_EQ(p.givenNames, padded("Edith Rose", 30));

  putByte(r, 34, 0x7F);
  EXPECT_FALSE(viewPerson(r, 7).keepsOwnSurname());
}

// Marriages and places are two readings of the same record length, and nothing in these buffers
// says which one applies: the caller chooses by the view function it calls. The partners' ids are
// not side by side but at bytes 4 and 22.
TEST(Records, MarriageAndPlaceFieldsAtTheirOffsets) {
  Bytes r(kMiscRecordLength, 0);
  putWord(r, 4, 5);
  putWord(r, 8, 9);
  putWord(r, 12, 1950);
  putWord(r, 14, 614);
  putWord(r, 20, 31);
  putWord(r, 22, 6);
  putText(r, 38, 12, "Divorced");
  MarriageView m = viewMarriage(r);
  EXPECT_EQ(m.partner1Id, 5);
  EXPECT_EQ(m.partner2Id, 6);
  EXPECT_EQ(m.coupleAddressRef, 9);
  EXPECT_EQ(m.marriage, (StoredDate{1950, 614}));
  EXPECT_EQ(m.marriagePlaceRef, 31);
  EXPECT_EQ(m.marriageStatus, "Divorced    ");

  Bytes q(kMiscRecordLength, 0);
  putText(q, 6, 22, "Hollin Cross");
  putText(q, 28, 22, "Seabridge");
  PlaceView place = viewPlace(q);
  EXPECT_EQ(place.place1, padded("Hollin Cross", 22));
  EXPECT_EQ(place.place2, padded("Seabridge", 22));
}

// The files hand out full records (a short last one filled up with zero
// bytes); a shorter span is still never read past its end.
TEST(Records, ShortRecordsReadAsZeroBytesNeverPastTheirEnd) {
  // Two bytes, so every field checked here lies wholly past the end. Such text comes back empty,
  // not padded to its width, and such a number comes back as 0.
  Bytes tiny{'F', 0x01};
  PersonView p = viewPerson(tiny, 1);
  EXPECT_EQ(p.surname, "");
  EXPECT_EQ(p.parent1Id, 0);
  AddressView a = viewAddress(tiny, 1);
  EXPECT_EQ(a.parts[5], "");
  // The extreme case, a record of no bytes at all.
  EXPECT_EQ(viewMarriage({}).partner2Id, 0);
}

// Address record 1 starts at byte 108 of a layout-1 file and at byte 152 of
// a layout-2 file; the header word decides before the type is looked at.
struct LayoutCase {
  // Put into the header as it stands. Any value but 0 means the second layout, negative ones
  // included.
  std::int16_t layoutVersion;
  // Also the length of one record, because the header takes up the place of record 0.
  std::size_t recordStart;
  bool layout2;
};

class AddressLayout : public DbReaderTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AddressLayout, RecordOneStartsWhereTheHeaderWordSays) {
  const LayoutCase c = GetParam();
  // Supplies the NAME file whose identity the ADDRESS file must match; the builder's own ADDRESS
  // file is overwritten below, before it is opened.
  writeAll();
  // Room for the header and exactly one record, 216 or 304 bytes, which is why record 2 is absent
  // at the end of the test.
  Bytes file(c.recordStart * 2, 0);
  putByte(file, 0, 'A');
  putWord(file, 1, c.layoutVersion);
  for (std::size_t i = 0; i < 6; ++i) putByte(file, 5 + i, testdb::kTestDatabaseId[i]);
  putWord(file, c.recordStart + 10, 1987);
  putWord(file, c.recordStart + 12, 1101);
  // The date is in the same place in both layouts. After it the second layout has 14 bytes of
  // phone text where the first has three words, 6 bytes, so the first address line moves from
  // offset 24 to 32.
  if (c.layout2) {
    putText(file, c.recordStart + 18, 14, "(555) 010-4477");
    putText(file, c.recordStart + 32, 30, "14 Quarry Lane");
    putText(file, c.recordStart + 136, 16, "Sixth");
  } else {
    putWord(file, c.recordStart + 18, 555);
    putWord(file, c.recordStart + 20, 10);
    putWord(file, c.recordStart + 22, 4477);
    putText(file, c.recordStart + 24, 30, "14 Quarry Lane");
    putText(file, c.recordStart + 103, 5, "04917");
  }
  write(testdb::kAddressFile, file);

  ASSERT_TRUE(take(FileRole::name));
  ASSERT_TRUE(take(FileRole::address));
  // The word is kept as read: -1 stays -1 and is not turned into 1.
  EXPECT_EQ(database.layoutVersion, c.layoutVersion);
  ReadResult<AddressView> a = readAddressView(database, 1);
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(a.present);
  EXPECT_EQ(a.record.date, (StoredDate{1987, 1101}));
  EXPECT_EQ(a.record.parts[0], padded("14 Quarry Lane", 30));
  if (c.layout2) {
    EXPECT_EQ(a.record.phoneText, "(555) 010-4477");
    EXPECT_EQ(a.record.parts[5], padded("Sixth", 16));
  } else {
    EXPECT_EQ(a.record.phoneArea, 555);
    EXPECT_EQ(a.record.phoneExchange, 10);
    EXPECT_EQ(a.record.phoneLine, 4477);
    EXPECT_EQ(a.record.parts[4], "04917");
    // The first layout has no sixth part, so this is empty and not a run of spaces.
    EXPECT_EQ(a.record.parts[5], "");
  }
  EXPECT_FALSE(readAddressView(database, 2).present);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AddressLayout,
                         ::testing::Values(LayoutCase{0, 108, false}, LayoutCase{1, 152, true},
                                           LayoutCase{2, 152, true}, LayoutCase{-1, 152, true}));

class Readers : public DbReaderTest {};

// Follows the references as a caller would: person 1 leads to marriage 1, which leads to place 2,
// while the person's own places reference leads to the same place.
TEST_F(Readers, ReadEveryKindByItsNumber) {
  data.persons[0].marriageRef = 1;
  data.persons[0].placesRef = 2;
  data.persons[0].addressRef = 3;
  data.persons[0].birth = {1920, 304};
  data.persons[1].keepsOwnSurname = true;
  data.marriages = {{.ref = 1,
                     .partner1Id = 1,
                     .partner2Id = 2,
                     .coupleAddressRef = 1,
                     .date = {1946, 518},
                     .marriagePlaceRef = 2,
                     .status = "Married"}};
  // Marriages and places share the numbering of the MISC file, so this place cannot also be 1, the
  // number of the marriage.
  data.places = {{.ref = 2, .place1 = "Thornby", .place2 = "Wexcombe"}};
  data.addresses = {
      {.ref = 1, .date = {1950, 101}, .phoneText = "555-0100", .parts = {"Mill House"}},
      {.ref = 3, .date = {1940, 0}, .parts = {"2 Low Road"}}};
  // The same data is written in both address layouts, and everything read back must be equal.
  for (std::int16_t layout : std::initializer_list<std::int16_t>{0, 1}) {
    SCOPED_TRACE(layout);
    writeAll(layout);
    // New for each pass, so no file or header value of the first layout can serve the second.
    Database db;
    ASSERT_TRUE(take(FileRole::name, db));
    ASSERT_TRUE(take(FileRole::address, db));
    ASSERT_TRUE(take(FileRole::misc, db));

    auto walter = readPersonView(db, 1);
    ASSERT_TRUE(walter.ok && walter.present);
    EXPECT_EQ(walter.record.givenNames, padded("Walter", 30));
    EXPECT_EQ(walter.record.birth, (StoredDate{1920, 304}));
    EXPECT_TRUE(readPersonView(db, 2).record.keepsOwnSurname());

    auto marriage = readMarriageView(db, walter.record.marriageRef);
    ASSERT_TRUE(marriage.present);
    EXPECT_EQ(marriage.record.partner2Id, 2);
    EXPECT_EQ(marriage.record.marriage, (StoredDate{1946, 518}));
    EXPECT_EQ(readPlaceView(db, marriage.record.marriagePlaceRef).record.place1,
              padded("Thornby", 22));
    EXPECT_EQ(readPlaceView(db, walter.record.placesRef).record.place2, padded("Wexcombe", 22));
    EXPECT_EQ(readAddressView(db, 3).record.parts[0], padded("2 Low Road", 30));

    // The kept header values are not the record buffer's.
    EXPECT_EQ(db.personCount, 3);
    EXPECT_EQ(db.databaseId, testdb::kTestDatabaseId);
    // Closes this pass's files before the next pass writes new ones under the same names.
    files.closeAll();
  }
}

TEST_F(Readers, ReferencesPastTheEndOrNotPositiveAreAbsent) {
  data.places = {{.ref = 1, .place1 = "Thornby"}};
  data.addresses = {{.ref = 1}};
  writeAll();
  ASSERT_TRUE(take(FileRole::name));
  ASSERT_TRUE(take(FileRole::address));
  ASSERT_TRUE(take(FileRole::misc));

  // Zero, negatives down to the lowest 16-bit value, and numbers past the end up to the highest.
  for (std::int16_t ref : std::initializer_list<std::int16_t>{0, -1, -32768, 4, 3000, 32767}) {
    SCOPED_TRACE(ref);
    auto p = readPersonView(database, ref);
    // A number without a record is an ordinary answer, not a failed read.
    EXPECT_TRUE(p.ok);
    EXPECT_FALSE(p.present);
    // The absent record is viewed as zero bytes at full length, so the surname is 20 NULs, neither
    // empty nor spaces.
    EXPECT_EQ(p.record.surname, std::string(20, '\0'));
    // NAME holds 3 persons, so 4 is the first number past its end. MISC and ADDRESS hold one
    // record each, so there the same boundary is 2.
    EXPECT_FALSE(readPlaceView(database, static_cast<std::int16_t>(ref == 4 ? 2 : ref)).present);
    EXPECT_FALSE(readMarriageView(database, static_cast<std::int16_t>(ref == 4 ? 2 : ref)).present);
    EXPECT_FALSE(readAddressView(database, static_cast<std::int16_t>(ref == 4 ? 2 : ref)).present);
  }
  // The failed lookups must leave the file usable and the kept count unchanged.
  EXPECT_TRUE(readPersonView(database, 3).present);
  EXPECT_EQ(database.personCount, 3);
}

TEST_F(Readers, APartialLastRecordIsPresentAndFilledWithZeroBytes) {
  writeAll();
  Bytes name = testdb::nameFileBytes(data);
  // Person 3 starts at three record lengths, since the header fills the first. The surname begins
  // at byte 50 of the record, so a cut after 60 bytes leaves 10 of its 20: "Ashdown" and three
  // spaces.
  name.resize(3 * kNameRecordLength + 60);  // person 3 ends inside its surname
  write(testdb::kNameFile, name);
  ASSERT_TRUE(take(FileRole::name));
  auto ruth = readPersonView(database, 3);
  EXPECT_TRUE(ruth.present);
  EXPECT_EQ(ruth.record.surname, std::string("Ashdown   ") + std::string(10, '\0'));
  EXPECT_EQ(ruth.record.givenNames, std::string(30, '\0'));
}

// A header cut short reads its missing bytes as zero: the NAME file still
// opens (with an identity of zero bytes), and an INDEX file without room
// for its entries gives none.
TEST_F(Readers, HeadersShorterThanTheirLayout) {
  // The cut NAME file below has no identity bytes, so the INDEX file has to carry zeros as well to
  // count as the same database.
  data.databaseId = {};
  writeAll();
  write(testdb::kNameFile, {'N', 0, 0, 3, 0});
  // Byte 1 puts the entries at byte 28, but the file ends after the 14 bytes of fields. The count
  // at byte 12 is 3, in agreement with NAME, so the file still opens.
  write(testdb::kIndexFile, {'X', 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0});
  ASSERT_TRUE(take(FileRole::name));
  EXPECT_EQ(database.personCount, 3);
  EXPECT_EQ(database.databaseId, (testdb::DatabaseId{}));
  // The header promises 3 persons, yet no byte of person 1 is there: presence follows the file's
  // length, not its count.
  EXPECT_FALSE(readPersonView(database, 1).present);
  ASSERT_TRUE(take(FileRole::index));
  auto entry = nextIndexEntry(database);
  EXPECT_TRUE(entry.ok);
  EXPECT_FALSE(entry.present);
}

// Nothing has been taken into the Database, so each reader has to report `ok` as false, unlike a
// missing record, which leaves it true.
TEST_F(Readers, ReadersOfFilesNotOpenFailWithoutReading) {
  EXPECT_FALSE(readPersonView(database, 1).ok);
  EXPECT_FALSE(readAddressView(database, 1).ok);
  EXPECT_FALSE(readMarriageView(database, 1).ok);
  EXPECT_FALSE(readPlaceView(database, 1).ok);
  EXPECT_FALSE(nextIndexEntry(database).ok);
  EXPECT_FALSE(readPersonView(database, 1).present);
}

}  // namespace
}  // namespace vestrope::db
