/*
 * Creates the demo database in a temporary directory and reads it back through the same open
 * commands and record readers as any other database. One test follows the references between
 * persons, marriages, places and addresses, one compares the two address files record by record,
 * and one calls the demo maker repeatedly while files are removed or changed. The tests call
 * create() first, since nothing exists in the directory before it.
 */
#include "support/demo_database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/db_fixture.h"
#include "db/database.h"

namespace vestrope::demo {
namespace {

namespace fs = std::filesystem;

// The directory, context, machine and database come from DbTest; added here are the two ways of
// calling the demo maker.
class DemoDatabase : public commands::DbTest {
 protected:
  // A failed ASSERT leaves only this method, not the test that called it; the test then runs on
  // and fails at its own checks.
  void create() {
    const auto made = createDemoDatabase(dir.path());
    ASSERT_TRUE(made) << made.fault().reason;
    ASSERT_EQ(made->result, DemoResult::created) << made->message;
  }
  // The demo maker's outcome on the directory; its line into `message`.
  DemoResult createAgain(std::string& message) {
    // EXPECT is used because the method returns a value. After a failure the result is
    // alreadyThere and `message` stays as it was, but the test is already marked as failed.
    const auto made = createDemoDatabase(dir.path());
    EXPECT_TRUE(made) << made.fault().reason;
    if (!made) return DemoResult::alreadyThere;
    message = made->message;
    return made->result;
  }
};

TEST_F(DemoDatabase, OpensCleanlyAndReadsAsAFamily) {
  create();
  ASSERT_TRUE(commands::openNameFile(ctx, database));
  ASSERT_TRUE(commands::openAddressFile(ctx, database));
  ASSERT_TRUE(commands::openMiscFile(ctx, database));
  ASSERT_TRUE(commands::loadSelection(ctx, database, false));
  ASSERT_TRUE(commands::openIndexFile(ctx, database));
  EXPECT_TRUE(machine.rowsAtKey.empty());
  // The address file named by the default context reads as version 1; the layout-one copy in the
  // next test reads as 0.
  EXPECT_EQ(database.layoutVersion, 1);
  EXPECT_TRUE(database.useHusbandSurname);
  EXPECT_EQ(database.totalCount, database.personCount);
  // Doubling the selected count avoids integer division: 20 of 41 would pass as half if 41 were
  // divided by 2.
  EXPECT_EQ(database.selectedCount * 2, database.personCount);

  // Index order is surname order.
  std::string last;
  int selected = 0;
  // Each call of nextIndexEntry moves on in the database, so the loop takes exactly one entry per
  // person. Equal surnames may follow each other, hence the comparison with less or equal.
  for (int k = 0; k < database.personCount; ++k) {
    auto entry = db::nextIndexEntry(database);
    ASSERT_TRUE(entry.present);
    std::string surname(db::readPersonView(database, entry.record).record.surname);
    EXPECT_LE(last, surname);
    last = surname;
    selected += db::isSelected(database, entry.record);
  }
  // The flags of the single persons must add up to the stored count.
  EXPECT_EQ(selected, database.selectedCount);

  // Every reference of every person and marriage leads to a record.
  bool divorce = false, ownSurname = false, sexUnknown = false, remarried = false;
  // Person ids start at 1 and have no gaps up to the count.
  for (std::int16_t id = 1; id <= database.personCount; ++id) {
    db::PersonView p = db::readPersonView(database, id).record;
    ownSurname |= p.keepsOwnSurname();
    // Any letter other than M and F counts as unknown.
    sexUnknown |= p.sex != 'M' && p.sex != 'F';
    EXPECT_TRUE(db::readPlaceView(database, p.placesRef).present);
    // A reference of zero or less means no address, and the same holds for marriages below. A
    // place record has no such exception: every person needs one.
    EXPECT_TRUE(p.addressRef <= 0 || db::readAddressView(database, p.addressRef).present);
    if (p.marriageRef <= 0) continue;
    auto m = db::readMarriageView(database, p.marriageRef);
    ASSERT_TRUE(m.present);
    // The link must hold in both directions: the marriage a person points to names that person as
    // a partner.
    EXPECT_TRUE(m.record.partner1Id == id || m.record.partner2Id == id);
    EXPECT_TRUE(db::readPlaceView(database, m.record.marriagePlaceRef).present);
    EXPECT_TRUE(db::readAddressView(database, m.record.coupleAddressRef).present);
    // The status is a field of 12 characters, so the word is compared with its four trailing
    // blanks.
    divorce |= m.record.marriageStatus == "Divorced    ";
    std::int16_t spouse = m.record.partner1Id == id ? m.record.partner2Id : m.record.partner1Id;
    auto spouseMarriage = db::readPersonView(database, spouse).record.marriageRef;
    // A person holds one marriage reference. If person 3 points to marriage 1 with person 4, but
    // person 4 points to marriage 2, then 4 has another marriage on record.
    remarried |= spouseMarriage != p.marriageRef;
  }
  // The demo has to contain each of these cases at least once.
  EXPECT_TRUE(divorce && ownSurname && sexUnknown && remarried);
}

TEST_F(DemoDatabase, TheLayoutOneCopyHoldsTheSameAddresses) {
  create();
  ASSERT_TRUE(commands::openNameFile(ctx, database));
  ASSERT_TRUE(commands::openAddressFile(ctx, database));
  struct Held {
    db::StoredDate date;
    std::string part1, phoneText;
  };
  std::vector<Held> layout2;
  // Records are numbered from 1 and read until the first one that is not present, so no count is
  // needed.
  for (std::int16_t a = 1; db::readAddressView(database, a).present; ++a) {
    const db::AddressView view = db::readAddressView(database, a).record;
    layout2.push_back({view.date, std::string(view.parts[0]), std::string(view.phoneText)});
  }
  // Keeps the comparison below from passing on an empty or nearly empty list.
  ASSERT_GT(layout2.size(), 5u);

  // openAddressFile takes the file name from this slot, so changing it leads the second opening to
  // the other file.
  ctx.state.fileNames[state::slot::kAddress].store(kAddressLayout1File);
  db::Database other = database;
  ASSERT_TRUE(commands::openAddressFile(ctx, other));
  EXPECT_EQ(other.layoutVersion, 0);
  for (std::size_t i = 0; i < layout2.size(); ++i) {
    SCOPED_TRACE(i);
    auto a = db::readAddressView(other, static_cast<std::int16_t>(i + 1));
    ASSERT_TRUE(a.present);
    EXPECT_EQ(a.record.date, layout2[i].date);
    EXPECT_EQ(a.record.parts[0], layout2[i].part1);
    // Stays empty when the area is 0, which then compares as 14 blanks.
    char phone[24] = "";
    if (a.record.phoneArea != 0)
      std::snprintf(phone, sizeof phone, "%03d-%03d-%04d", a.record.phoneArea,
                    a.record.phoneExchange, a.record.phoneLine);
    std::string text(phone);
    // The other layout stores the number as text of 14 characters. Parts 555, 12 and 345 give
    // "555-012-0345", which is 12 characters, and two blanks fill it up.
    text.resize(14, ' ');
    EXPECT_EQ(text, layout2[i].phoneText);
  }
  // Equal up to the last record is not enough; the copy must not hold a further one either.
  EXPECT_FALSE(db::readAddressView(other, static_cast<std::int16_t>(layout2.size() + 1)).present);
}

TEST_F(DemoDatabase, NeverOverwritesAFile) {
  create();
  std::string message;
  EXPECT_EQ(createAgain(message), DemoResult::alreadyThere);

  // A demo file that went missing comes back while the rest are the demo's.
  fs::remove(dir / testdb::kIndexFile);
  // One absent file is enough for the result to be created again.
  EXPECT_EQ(createAgain(message), DemoResult::created);
  EXPECT_TRUE(fs::exists(dir / testdb::kIndexFile));

  // A user's own file (in any case of letters) keeps every demo file out.
  fs::rename(dir / testdb::kNameFile, dir / "name.dat");
  ASSERT_TRUE(testdb::patchFile(dir / "name.dat", 3, {1, 0}));
  // Leaves something for the demo maker to restore, so that its continued absence below proves
  // that nothing was written.
  fs::remove(dir / testdb::kMiscFile);
  // Read after the patch, so the comparison covers the changed bytes too.
  const std::string before = testdb::readFile(dir / "name.dat");
  EXPECT_EQ(createAgain(message), DemoResult::someFilesThere);
  EXPECT_NE(message.find("name.dat"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / testdb::kMiscFile));
  // Where the case of letters matters, this name is free beside name.dat, and a check by exact
  // name would have written it.
  EXPECT_FALSE(fs::exists(dir / testdb::kNameFile));
  EXPECT_EQ(testdb::readFile(dir / "name.dat"), before);
}

}  // namespace
}  // namespace vestrope::demo
