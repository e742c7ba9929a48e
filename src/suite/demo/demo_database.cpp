/*
 * Builds a small fixed family database in memory, encodes it as files and puts them in a directory
 * without overwriting what is there. demoDatabase fills lists of records that refer to each other
 * by number, demoFiles encodes them, with the addresses once in each layout, and
 * createDemoDatabase compares the results with the directory and writes just the missing ones.
 * That comparison is byte for byte, so a second run recognises its own files only while the data
 * and the encoders give the same bytes.
 */
#include "suite/demo/demo_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace vestrope::demo {

namespace {

// A constant instead of a fresh value for each run, because createDemoDatabase tells its own files
// by their bytes.
constexpr db::write::DatabaseId kDemoDatabaseId{0x4D, 0x19, 0x07, 0x1E, 0x5A, 0x02};

// MISC record numbers: the marriages first, then the place pairs.
enum : std::int16_t {
  // Marriages take 1 to 5 and places run on from 6 to 22 in one sequence, so no two of these
  // records share a number. 0 is left free to mean "none", as in a person without a marriage. A
  // name inserted in the middle renumbers all that follow it.
  mHaroldEdith = 1,
  mWalterMary,
  mWalterJoan,
  mThomasRuth,
  mDanielMargaret,
  pHarold,
  pEdith,
  pWalter,
  pMary,
  pJoan,
  pRuth,
  pThomas,
  pPeter,
  pAlice,
  pSam,
  pMargaret,
  pDaniel,
  pWedding1,
  pWedding2,
  pWedding3,
  pWedding4,
  pWedding5,
};

// ADDRESS record numbers.
enum : std::int16_t {
  // A sequence of its own: aElmCottage and mHaroldEdith are both 1, and the field that holds the
  // number decides which is meant.
  aElmCottage = 1,
  aMillCourt,
  aQuarryLane,
  aHarbourRow,
  aOldForge,
  aStationRoad,
  aKellFarm,
  aCanalStreet,
  aFerryLane,
  aOrchardClose,
  aBirchAvenue,
};

// One address in both layouts: layout 1 keeps a short region code and
// the phone as three groups, layout 2 the phone as text and a sixth part.
struct DemoAddress {
  std::int16_t ref;
  db::StoredDate date;
  std::int16_t area, exchange, line;
  const char* street;
  const char* street2;
  const char* town;
  const char* regionCode;
  const char* region;
  const char* postcode;
  const char* country;
};

// The one source for both address lists. demoDatabase takes the full region, the country and the
// phone as text; demoAddressesLayout1 takes the region code and the three phone numbers. Reference
// and date go into both, so the two files describe the same records.
const DemoAddress kAddresses[] = {
    {aElmCottage,
     {1925, 701},
     555,
     201,
     3344,
     "Elm Cottage",
     "Church Lane",
     "Thornby",
     "KS",
     "Kestershire",
     "40112",
     ""},
    {aMillCourt,
     {1980, 201},
     555,
     388,
     1020,
     "Flat 3, Mill Court",
     "Quay Street",
     "Wexcombe",
     "KS",
     "Kestershire",
     "40187",
     ""},
    {aQuarryLane,
     {1950, 601},
     555,
     388,
     4471,
     "14 Quarry Lane",
     "",
     "Wexcombe",
     "KS",
     "Kestershire",
     "40187",
     ""},
    {aHarbourRow,
     {1961, 315},
     555,
     412,
     9083,
     "22 Harbour Row",
     "",
     "Seabridge",
     "MR",
     "Marlow Reach",
     "40530",
     ""},
    {aOldForge,
     {1975, 401},
     555,
     412,
     6610,
     "The Old Forge",
     "Brook Road",
     "Seabridge",
     "MR",
     "Marlow Reach",
     "40533",
     ""},
    {aStationRoad,
     {1960, 110},
     555,
     412,
     2275,
     "9 Station Road",
     "",
     "Seabridge",
     "MR",
     "Marlow Reach",
     "40530",
     ""},
    {aKellFarm,
     {1956, 101},
     555,
     274,
     5108,
     "Kell Farm",
     "Moor End",
     "Hollin Cross",
     "KS",
     "Kestershire",
     "40290",
     ""},
    {aCanalStreet,
     {1978, 901},
     555,
     630,
     1947,
     "41 Canal Street",
     "Flat 2",
     "Port Alder",
     "AV",
     "Alder Vale",
     "40911",
     "Norland"},
    {aFerryLane,
     {1980, 719},
     555,
     630,
     8820,
     "5 Ferry Lane",
     "",
     "Port Alder",
     "AV",
     "Alder Vale",
     "40912",
     "Norland"},
    {aOrchardClose,
     {1980, 719},
     555,
     631,
     4002,
     "2 Orchard Close",
     "Upper Town",
     "Port Alder",
     "AV",
     "Alder Vale",
     "40915",
     "Norland"},
    {aBirchAvenue,
     {1985, 303},
     0,
     0,
     0,
     "17 Birch Avenue",
     "",
     "Hollin Cross",
     "KS",
     "Kestershire",
     "40291",
     ""},
};

std::string phoneText(const DemoAddress& a) {
  // Three zeros stand for no phone, as at 17 Birch Avenue, which would otherwise show
  // "000-000-0000".
  if (a.area == 0 && a.exchange == 0 && a.line == 0) return "";
  char text[24];
  // 555, 201 and 3344 give "555-201-3344", and a last group of 42 would give "0042". Even three
  // values of -32768 need just 20 characters and the terminator, so 24 is enough.
  std::snprintf(text, sizeof text, "%03d-%03d-%04d", a.area, a.exchange, a.line);
  return text;
}

// Covers what every demo person states. A reference of 0 means no such record and an empty date
// means none is given; parents and keepsOwnSurname are set later, in demoDatabase.
db::write::Person person(std::int16_t id, const char* surname, const char* given, char sex,
                         db::StoredDate birth, db::StoredDate death, std::int16_t places,
                         std::int16_t marriage, std::int16_t address) {
  db::write::Person p;
  p.id = id;
  p.surname = surname;
  p.givenNames = given;
  p.sex = sex;
  p.birth = birth;
  p.death = death;
  p.placesRef = places;
  p.marriageRef = marriage;
  p.addressRef = address;
  return p;
}

// A file that cannot be opened yields no bytes instead of an error, so createDemoDatabase sees it
// as different from any demo file that has content.
db::write::Bytes readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return db::write::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string upperCase(std::string text) {
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A write fault on `path`, its reason the path and the system's words.
platform::Fault writeFault(const std::filesystem::path& path, int err) {
  return {.kind = platform::FaultKind::writeError,
          .role = {},
          .file = path.string(),
          .err = err,
          .reason = path.string() + ": " + std::strerror(err)};
}

platform::Status writeNew(const std::filesystem::path& path, const db::write::Bytes& bytes) {
  // O_EXCL makes the open fail if the name has been taken since the directory was listed, so an
  // existing file is never overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return writeFault(path, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may accept fewer bytes than asked; the next round goes on from `done`.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO gives the fault an error to report.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return writeFault(path, err);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return writeFault(path, errno);
  return platform::done();
}

}  // namespace

db::write::Contents demoDatabase() {
  db::write::Contents db;
  db.databaseId = kDemoDatabaseId;
  // Women are held under the surname they were born with.
  db.persons = {
      person(1, "Ashdown", "Harold James", 'M', {1902, 314}, {1979, 1102}, pHarold, mHaroldEdith,
             0),
      person(2, "Calloway", "Edith May", 'F', {1904, 801}, {1985, 117}, pEdith, mHaroldEdith,
             aMillCourt),
      person(3, "Ashdown", "Walter", 'M', {1927, 211}, {}, pWalter, mWalterJoan, aStationRoad),
      person(4, "Fenwick", "Mary Louise", 'F', {1929, 1203}, {}, pMary, mWalterMary, aHarbourRow),
      person(5, "Pryor", "Joan", 'F', {1934, 422}, {}, pJoan, mWalterJoan, 0),
      person(6, "Ashdown", "Ruth Ellen", 'F', {1931, 730}, {}, pRuth, mThomasRuth, 0),
      person(7, "Kell", "Thomas", 'M', {1928, 105}, {2001, 309}, pThomas, mThomasRuth, 0),
      person(8, "Ashdown", "Peter Harold", 'M', {1952, 318}, {}, pPeter, 0, aCanalStreet),
      person(9, "Ashdown", "Alice", 'F', {1964, 1127}, {}, pAlice, 0, 0),
      person(10, "Kell", "Sam", ' ', {1958, 612}, {}, pSam, 0, aBirchAvenue),
      person(11, "Kell", "Margaret Ann", 'F', {1956, 202}, {}, pMargaret, mDanielMargaret, 0),
      person(12, "Okafor", "Daniel", 'M', {1954, 930}, {}, pDaniel, mDanielMargaret, aFerryLane),
  };
  // The list is in id order from 1 without gaps, so id 5 is at position 4.
  db.persons[4].keepsOwnSurname = true;  // Joan Pryor
  // Finds the child by the same rule, id minus 1: parents(8, 3, 4) changes persons[7]. Reordering
  // the list or leaving out an id would give the parents to someone else.
  auto parents = [&db](std::int16_t child, std::int16_t father, std::int16_t mother) {
    db.persons[static_cast<std::size_t>(child - 1)].parent1Id = father;
    db.persons[static_cast<std::size_t>(child - 1)].parent2Id = mother;
  };
  parents(3, 1, 2);
  parents(6, 1, 2);
  // Persons 8 and 9 share parent 3 but not the other one, so the data includes half-siblings.
  parents(8, 3, 4);
  parents(9, 3, 5);
  parents(10, 7, 6);
  parents(11, 7, 6);

  auto marriage = [](std::int16_t ref, std::int16_t p1, std::int16_t p2, db::StoredDate date,
                     std::int16_t place, std::int16_t address, const char* status) {
    db::write::Marriage m;
    m.ref = ref;
    m.partner1Id = p1;
    m.partner2Id = p2;
    m.date = date;
    m.marriagePlaceRef = place;
    m.coupleAddressRef = address;
    m.status = status;
    return m;
  };
  // A person has a single marriageRef, while person 3 is a partner in two records. His points to
  // the 1962 marriage; the 1950 one is referred to by person 4.
  db.marriages = {
      marriage(mHaroldEdith, 1, 2, {1925, 620}, pWedding1, aElmCottage, ""),
      marriage(mWalterMary, 3, 4, {1950, 513}, pWedding2, aQuarryLane, "Divorced"),
      marriage(mWalterJoan, 5, 3, {1962, 908}, pWedding3, aOldForge, ""),
      marriage(mThomasRuth, 7, 6, {1955, 1001}, pWedding4, aKellFarm, ""),
      // Only the year of this one is recorded.
      marriage(mDanielMargaret, 12, 11, {1980, 0}, pWedding5, aOrchardClose, ""),
  };

  auto place = [](std::int16_t ref, const char* first, const char* second) {
    db::write::Place p;
    p.ref = ref;
    p.place1 = first;
    p.place2 = second;
    return p;
  };
  // Among the persons, the second text is filled just for those with a death date. The wedding
  // entries leave it empty.
  db.places = {
      place(pHarold, "Thornby, Kestershire", "Wexcombe, Kestershire"),
      place(pEdith, "Lower Danby", "Wexcombe, Kestershire"),
      place(pWalter, "Thornby, Kestershire", ""),
      place(pMary, "Seabridge", ""),
      place(pJoan, "Port Alder", ""),
      place(pRuth, "Thornby, Kestershire", ""),
      place(pThomas, "Hollin Cross", "Seabridge"),
      place(pPeter, "Wexcombe, Kestershire", ""),
      place(pAlice, "Seabridge", ""),
      place(pSam, "Hollin Cross", ""),
      place(pMargaret, "Hollin Cross", ""),
      place(pDaniel, "Port Alder", ""),
      place(pWedding1, "St Anne's, Thornby", ""),
      place(pWedding2, "Wexcombe Register Off.", ""),
      place(pWedding3, "Seabridge Chapel", ""),
      place(pWedding4, "Hollin Cross", ""),
      place(pWedding5, "Port Alder", ""),
  };

  for (const DemoAddress& d : kAddresses) {
    db::write::Address a;
    a.ref = d.ref;
    a.date = d.date;
    a.phoneText = phoneText(d);
    // Parts are told apart by position alone, so this order must match the one in
    // demoAddressesLayout1, where the fourth is the region code and the sixth stays empty.
    a.parts = {d.street, d.street2, d.town, d.region, d.postcode, d.country};
    db.addresses.push_back(a);
  }

  // Surname order, given names within a surname.
  std::vector<const db::write::Person*> order;
  // Sorting pointers leaves db.persons itself in id order, which the lookups by id minus 1 rely
  // on. The list must not grow while these pointers are in use.
  for (const db::write::Person& p : db.persons) order.push_back(&p);
  std::sort(order.begin(), order.end(), [](const db::write::Person* a, const db::write::Person* b) {
    // The surname decides first, so persons 9, 1, 8, 6 and 3 lead the index, followed by 2, 4, 11,
    // 10, 7, 12 and 5.
    return a->surname != b->surname ? a->surname < b->surname : a->givenNames < b->givenNames;
  });
  for (const db::write::Person* p : order) db.index.push_back(p->id);
  db.useHusbandSurname = true;

  db.selected = {1, 3, 5, 8, 10, 11};
  return db;
}

std::vector<db::write::Address> demoAddressesLayout1() {
  std::vector<db::write::Address> out;
  for (const DemoAddress& d : kAddresses) {
    db::write::Address a;
    a.ref = d.ref;
    a.date = d.date;
    a.phoneArea = d.area;
    a.phoneExchange = d.exchange;
    a.phoneLine = d.line;
    a.parts = {d.street, d.street2, d.town, d.regionCode, d.postcode, ""};
    out.push_back(a);
  }
  return out;
}

std::vector<DemoFile> demoFiles() {
  db::write::Contents db = demoDatabase();
  // A copy that differs in its addresses alone, and it is used for one file only; the others come
  // from `db`.
  db::write::Contents layout1 = db;
  layout1.addresses = demoAddressesLayout1();
  // The number passed to addressFileBytes is one less than the layout's: 1 goes with the layout 2
  // list and 0 with the layout 1 list. List and number must be changed together.
  return {
      {db::write::kNameFile, db::write::nameFileBytes(db)},
      {db::write::kAddressFile, db::write::addressFileBytes(db, 1)},
      {kAddressLayout1File, db::write::addressFileBytes(layout1, 0)},
      {db::write::kMiscFile, db::write::miscFileBytes(db)},
      {db::write::kIndexFile, db::write::indexFileBytes(db)},
      {db::write::kSelectFile, db::write::selectFileBytes(db)},
  };
}

platform::Result<DemoOutcome> createDemoDatabase(const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A directory that already exists is no error here, so the demo can be added to one in use.
  fs::create_directories(directory, ec);
  if (ec)
    return platform::Fault{.kind = platform::FaultKind::writeError,
                           .role = {},
                           .file = directory.string(),
                           .err = ec.value(),
                           .reason = directory.string() + ": " + ec.message()};
  // The program finds a file whatever the case of its letters, so a
  // user's "name.dat" counts as a NAME.DAT here too.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  // Only the directory's side is put in upper case, so a demo file's name must be in upper case
  // already to be found.
  auto existing = [&entries](const std::string& name) -> std::optional<fs::path> {
    for (const fs::path& entry : entries)
      if (upperCase(entry.filename().string()) == name) return entry;
    return std::nullopt;
  };

  std::vector<DemoFile> files = demoFiles();
  // These point into `files`, which must stay unchanged until the writing loop is done.
  std::vector<const DemoFile*> missing;
  std::vector<std::string> foreign;
  // A file that is present with the very bytes of the demo goes into neither list, as nothing
  // needs doing for it.
  for (const DemoFile& f : files) {
    std::optional<fs::path> found = existing(f.name);
    if (!found)
      missing.push_back(&f);
    else if (readWhole(*found) != f.bytes)
      foreign.push_back(found->filename().string());
  }
  // Files with other content rule out writing, since demo files beside them would mix two
  // databases. If every name is taken the database counts as already there; if some are free, the
  // message names the differing files. Both are outcomes, not faults.
  if (!foreign.empty()) {
    if (missing.empty()) {
      return DemoOutcome{DemoResult::alreadyThere,
                         "the database files are already in " + directory.string()};
    }
    std::string message = "not adding the demo database to " + directory.string() + ": ";
    for (std::size_t i = 0; i < foreign.size(); ++i) message += (i ? ", " : "") + foreign[i];
    message += foreign.size() == 1 ? " is already there" : " are already there";
    return DemoOutcome{DemoResult::someFilesThere, message};
  }
  // With no differing file left at this point, nothing missing means each file is the demo's own.
  if (missing.empty()) {
    return DemoOutcome{DemoResult::alreadyThere,
                       "the demo database is already in " + directory.string()};
  }
  std::vector<fs::path> written;
  // Also completes a partial set: with a matching NAME.DAT in place and the rest absent, just the
  // others are written.
  for (const DemoFile* f : missing) {
    if (platform::Status wrote = writeNew(directory / f->name, f->bytes); !wrote) {
      // Take back what this run wrote, so no half database is left.
      for (const auto& path : written) fs::remove(path, ec);
      return wrote.fault();
    }
    written.push_back(directory / f->name);
  }
  return DemoOutcome{DemoResult::created, "demo database created in " + directory.string()};
}

}  // namespace vestrope::demo
