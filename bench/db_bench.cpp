// The database layer over the largest database the files can address:
// 32767 persons, each with a marriage, a place pair and an address.

#include <benchmark/benchmark.h>

#include "db/database.h"
#include "platform/machine/screen.h"
#include "platform/os/file_table.h"
#include "support/db_builder.h"

namespace {

using namespace vestrope;

// The largest value std::int16_t can hold, so sums such as kPersons + 1 are worked out in int and
// narrowed only once they fit again.
constexpr std::int16_t kPersons = 32767;

// Builds the files on the first call and hands every later call the same directory. The benchmark
// library may run a function several times to settle its iteration count, and both benchmarks read
// the same files, so the slow build must not be repeated.
const testdb::TempDir& largeDatabase() {
  static testdb::TempDir dir;
  static bool written = [] {
    testdb::TestDatabase data;
    // The counter is an int because a 16-bit one could never pass 32767 to end the loop.
    for (int n = 1; n <= kPersons; ++n) {
      auto id = static_cast<std::int16_t>(n);
      // The two halves of the range share refs: persons 5 and 16388 both get ref 5, and with it
      // marriage 5, address 5 and place 16388 (5 + 16383).
      auto ref = static_cast<std::int16_t>(id <= kPersons / 2 ? id : id - kPersons / 2);
      data.persons.push_back({.id = id,
                              .surname = "Fenwick",
                              .givenNames = "Person",
                              .placesRef = static_cast<std::int16_t>(ref + kPersons / 2),
                              .marriageRef = ref,
                              .addressRef = ref});
      // The index runs backwards, from 32767 for the first entry down to 1 for the last, so a walk
      // along it does not follow the order of the person records.
      data.index.push_back(static_cast<std::int16_t>(kPersons + 1 - id));
      // Leaves out every third person, so 21845 of the 32767 are selected and the walk meets both
      // outcomes of its selection test.
      if (id % 3 != 0) data.selected.push_back(id);
    }
    for (std::int16_t ref = 1; ref <= kPersons / 2; ++ref) {
      data.addresses.push_back({.ref = ref, .date = {1990, 101}, .parts = {"1 High Street"}});
      data.marriages.push_back({.ref = ref,
                                .partner1Id = ref,
                                .partner2Id = static_cast<std::int16_t>(ref + kPersons / 2)});
    }
    // Places share the MISC file with the marriages: they come after them.
    for (std::int16_t ref = 1; ref <= kPersons / 2; ++ref)
      data.places.push_back({.ref = static_cast<std::int16_t>(ref + kPersons / 2),
                             .place1 = "Thornby",
                             .place2 = "Wexcombe"});
    testdb::writeDatabase(dir.path(), data);
    return true;
  }();
  (void)written;
  return dir;
}

// What an indexed export of the selected persons reads, without the
// formatting: the selection, every index entry, and for each selected
// person its record, marriage, spouse, place and address.
void BM_IndexedSelectedWalk(benchmark::State& state) {
  const testdb::TempDir& dir = largeDatabase();
  // The opens and the loading of the selection are inside the loop, so their cost is part of each
  // measured walk.
  for (auto _ : state) {
    platform::Screen screen;
    platform::FileTable files(screen, platform::defaultDevices(), dir.path());
    db::Database database;
    database.take(*db::openName(files, testdb::kNameFile));
    database.take(*db::openAddress(files, testdb::kAddressFile, database));
    database.take(*db::openMisc(files, testdb::kMiscFile, database));
    database.take(*db::readSelection(files, testdb::kSelectFile, database));
    database.take(*db::openIndex(files, testdb::kIndexFile, database));
    std::int64_t sum = 0;
    for (int k = 0; k < database.personCount; ++k) {
      // The call is given no position: the place in the index is kept by the database, which is
      // new in each iteration. The entry must be fetched before the selection test, or a skipped
      // person would not use up theirs.
      std::int16_t id = db::nextIndexEntry(database).record;
      if (!db::isSelected(database, id)) continue;
      auto p = db::readPersonView(database, id).record;
      auto m = db::readMarriageView(database, p.marriageRef).record;
      // Takes the second partner whoever p is: person 5 leads to 16388, while 16388 leads to their
      // own record again.
      auto spouse = db::readPersonView(database, m.partner2Id).record;
      auto place = db::readPlaceView(database, p.placesRef).record;
      auto a = db::readAddressView(database, p.addressRef).record;
      // Uses a field of the spouse, place and address so that the compiler cannot drop those
      // reads.
      sum += spouse.personId + static_cast<std::int64_t>(place.place1.size() + a.parts[0].size());
    }
    benchmark::DoNotOptimize(sum);
  }
  // Counts all persons in the index, not just the selected ones, so the rate is per entry walked.
  state.SetItemsProcessed(state.iterations() * kPersons);
}
BENCHMARK(BM_IndexedSelectedWalk)->Unit(benchmark::kMillisecond);

// Times the reading of the selection alone: the name file is opened once, before the loop, and the
// result is only checked, not taken into the database, which each iteration therefore passes in
// again.
void BM_LoadSelection(benchmark::State& state) {
  const testdb::TempDir& dir = largeDatabase();
  platform::Screen screen;
  platform::FileTable files(screen, platform::defaultDevices(), dir.path());
  db::Database database;
  database.take(*db::openName(files, testdb::kNameFile));
  for (auto _ : state)
    benchmark::DoNotOptimize(db::readSelection(files, testdb::kSelectFile, database).ok());
  state.SetItemsProcessed(state.iterations() * kPersons);
}
BENCHMARK(BM_LoadSelection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
