// The F4 export over a generated database of 32,767 persons, every option
// on (and the export's core alone), against two baselines measured in the same run: one that reads
// the same three database files record by record through the same RecordFile API and writes a file
// of the export's size through the same TextWriter, and raw I/O: read(2) of the three files whole,
// write(2) of the export's bytes in 1 MiB pieces to a new file each time. Reports persons per
// second, the ratios to both, and the peak resident memory of the process
// that ran them (the database is generated in a child process, so its
// building does not count).
//
//   build-bench/bin/export_bench [--benchmark_min_time=2]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/export_screen.h"
#include "db/database.h"
#include "db/records.h"
#include "export/export_run.h"
#include "platform/fake/fake_machine.h"
#include "platform/os/file_table.h"
#include "raw_io.h"
#include "support/db_builder.h"
#include "support/sample_state.h"
#include "ui/context.h"

namespace {

using namespace vestrope;
using testdb::TestDatabase;

constexpr std::int16_t kPersons = 32767;
// The MISC file's record count must stay below 32767.
constexpr std::int16_t kMiscRecords = 32766;
constexpr std::int16_t kAddressRecords = 32767;

struct Random {
  std::uint32_t state = 12345;
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
  }
};

// A made-up word of `syllables` syllables, its first letter a capital:
// names, streets and towns that differ from person to person.
std::string word(Random& r, int syllables) {
  static const char* const kOnsets[] = {"b", "br", "c", "ch", "d", "f",  "g", "h",  "j", "k", "l",
                                        "m", "n",  "p", "r",  "s", "st", "t", "th", "v", "w"};
  static const char* const kVowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou"};
  static const char* const kCodas[] = {"", "", "n", "r", "l", "s", "th", "ck", "m"};
  std::string out;
  for (int i = 0; i < syllables; ++i) {
    out += kOnsets[r.below(21)];
    out += kVowels[r.below(8)];
    out += kCodas[r.below(9)];
  }
  out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// The same persons and marriages, every name, street, town, county,
// postcode and country made up for each person, as in a real family's
// database (where the first generator repeats a few of each).
void vary(TestDatabase& d) {
  Random r;
  static const char* const kStreetKinds[] = {"Street", "Road", "Lane", "Avenue", "Close", "Way"};
  for (testdb::TestPerson& p : d.persons) {
    p.surname = word(r, 2 + r.below(2));
    p.givenNames = word(r, 2) + (r.below(2) ? " " + word(r, 1 + r.below(2)) : "");
  }
  for (testdb::TestAddress& a : d.addresses) {
    a.parts = {std::to_string(1 + r.below(999)) + " " + word(r, 2 + r.below(2)) + " " +
                   kStreetKinds[r.below(6)],
               word(r, 2 + r.below(2)),
               word(r, 2) + "shire",
               r.below(4) == 0 ? word(r, 3) : "",
               std::to_string(10000 + r.below(89999)),
               word(r, 2 + r.below(2))};
  }
}

TestDatabase generate() {
  const std::vector<std::string> surnames = {
      "Abbott",   "Baker",   "Carter",   "Dalton",   "Ellison",   "Fairweather", "Grant",
      "Holloway", "Iverson", "Jennings", "Kowalski", "Lindqvist", "Van Der Berg"};
  const std::vector<std::string> men = {"John Henry", "William",           "James Edward", "Thomas",
                                        "George",     "Frederick Charles", "Arthur"};
  const std::vector<std::string> women = {"Mary Ann",   "Elizabeth", "Sarah Jane", "Margaret",
                                          "Emily Rose", "Catherine", "Alice Maud"};
  const std::vector<std::string> towns = {"Boston", "Springfield", "New Amsterdam", "Dover",
                                          "Salem",  "Port Royal",  "St. Augustine", "Lancaster"};
  const std::vector<std::string> streets = {"High Street", "Mill Lane", "Church Road",
                                            "Station Avenue", "Orchard Way"};
  Random r;
  TestDatabase d;
  d.persons.resize(kPersons);
  for (std::int32_t id = 1; id <= kPersons; ++id) {
    testdb::TestPerson& p = d.persons[static_cast<std::size_t>(id - 1)];
    p.id = static_cast<std::int16_t>(id);
    p.sex = id % 2 == 1 ? 'M' : 'F';
    p.surname = r.pick(surnames);
    p.givenNames = p.sex == 'M' ? r.pick(men) : r.pick(women);
    p.birth = {static_cast<std::int16_t>(1800 + r.below(180)),
               static_cast<std::int16_t>((1 + r.below(12)) * 100 + 1 + r.below(28))};
    if (r.below(3) == 0)
      p.death = {static_cast<std::int16_t>(p.birth.year + 20 + r.below(70)),
                 static_cast<std::int16_t>((1 + r.below(12)) * 100 + 1 + r.below(28))};
    p.parent1Id = static_cast<std::int16_t>(r.below(kPersons));
    p.parent2Id = static_cast<std::int16_t>(r.below(kPersons));
    p.keepsOwnSurname = p.sex == 'F' && r.below(10) == 0;
  }

  // Half of the persons in couples: persons 1 and 2, 5 and 6, 9 and 10 ...
  std::int16_t miscRef = 0;
  std::int16_t addressRef = 0;
  auto newAddress = [&](db::StoredDate date) {
    testdb::TestAddress a;
    a.ref = ++addressRef;
    a.date = date;
    a.phoneText =
        "(555) " + std::to_string(100 + r.below(900)) + "-" + std::to_string(1000 + r.below(9000));
    a.parts = {std::to_string(1 + r.below(999)) + " " + r.pick(streets),
               r.pick(towns),
               "Essex",
               "USA",
               std::to_string(10000 + r.below(89999)),
               "Box " + std::to_string(r.below(99))};
    d.addresses.push_back(a);
    return a.ref;
  };
  for (std::int32_t husband = 1; husband + 1 <= kPersons; husband += 4) {
    testdb::TestMarriage m;
    m.ref = ++miscRef;
    m.partner1Id = static_cast<std::int16_t>(husband);
    m.partner2Id = static_cast<std::int16_t>(husband + 1);
    m.date = {static_cast<std::int16_t>(1820 + r.below(170)), 615};
    m.status = r.below(20) == 0 ? "Divorced" : "";
    m.coupleAddressRef = newAddress({static_cast<std::int16_t>(1950 + r.below(50)), 101});
    d.marriages.push_back(m);
    d.persons[static_cast<std::size_t>(husband - 1)].marriageRef = m.ref;
    d.persons[static_cast<std::size_t>(husband)].marriageRef = m.ref;
  }
  // Places for as many persons as the MISC file has room for; marriages
  // take theirs from the same records.
  std::int16_t firstPlace = static_cast<std::int16_t>(miscRef + 1);
  for (std::int32_t id = 1; id <= kPersons && miscRef < kMiscRecords; ++id) {
    testdb::TestPlace place{++miscRef, r.pick(towns), id % 3 == 0 ? r.pick(towns) : ""};
    d.places.push_back(place);
    d.persons[static_cast<std::size_t>(id - 1)].placesRef = place.ref;
  }
  for (testdb::TestMarriage& m : d.marriages)
    m.marriagePlaceRef = static_cast<std::int16_t>(firstPlace + r.below(miscRef - firstPlace + 1));
  // Own addresses for as many as the ADDRESS file has room for.
  for (std::int32_t id = 1; id <= kPersons && addressRef < kAddressRecords; ++id)
    d.persons[static_cast<std::size_t>(id - 1)].addressRef =
        newAddress({static_cast<std::int16_t>(1940 + r.below(60)), 101});
  return d;
}

// A database like a real family's: generations, each person with at most
// one pair of parents from the generation before, couples with their
// children, persons who married in without parents on record, and names,
// streets and towns that differ from person to person. For the
// benchmarks that run the programs over it (--write-family-database).
TestDatabase generateFamilies() {
  const std::vector<std::string> heads = {
      "Ash", "Black", "Brad",  "Cald",  "Crow", "Dun",  "Elm",   "Fair", "Fen", "Gold",
      "Hal", "Hart",  "Kings", "Lang",  "Mar",  "Mor",  "North", "Oak",  "Pem", "Ravens",
      "Red", "Ross",  "Stan",  "Thorn", "Wake", "West", "Whit",  "Wood"};
  const std::vector<std::string> tails = {"bury",  "by",   "combe", "croft", "dale", "field",
                                          "ford",  "gate", "ham",   "hurst", "ley",  "more",
                                          "ridge", "ton",  "wick",  "worth"};
  const std::vector<std::string> men = {
      "Albert", "Alfred",  "Arthur",  "Benjamin", "Charles", "Daniel", "Edward",
      "Ernest", "Francis", "George",  "Harold",   "Henry",   "Isaac",  "James",
      "John",   "Joseph",  "Leonard", "Matthew",  "Oliver",  "Peter",  "Richard",
      "Robert", "Samuel",  "Thomas",  "Walter",   "William"};
  const std::vector<std::string> women = {
      "Ada",     "Agnes",   "Alice",     "Ann",   "Beatrice", "Clara",  "Dorothy",
      "Edith",   "Eleanor", "Elizabeth", "Emily", "Florence", "Grace",  "Hannah",
      "Harriet", "Ida",     "Jane",      "Lucy",  "Margaret", "Martha", "Mary",
      "Nora",    "Rose",    "Ruth",      "Sarah", "Susan"};
  const std::vector<std::string> ways = {"Street", "Lane", "Road", "Avenue", "Row", "Close"};
  const std::vector<std::string> counties = {"Essex",   "Kent",   "Devon",  "York",
                                             "Norfolk", "Surrey", "Dorset", "Suffolk"};
  Random r;
  auto word = [&] { return r.pick(heads) + r.pick(tails); };
  auto given = [&](char sex) {
    const std::vector<std::string>& names = sex == 'M' ? men : women;
    return r.below(2) == 0 ? r.pick(names) : r.pick(names) + " " + r.pick(names);
  };
  auto day = [&] { return static_cast<std::int16_t>((1 + r.below(12)) * 100 + 1 + r.below(28)); };

  TestDatabase d;
  auto newPerson = [&](char sex, std::string surname, int born) {
    testdb::TestPerson p;
    p.id = static_cast<std::int16_t>(d.persons.size() + 1);
    p.sex = sex;
    p.surname = std::move(surname);
    p.givenNames = given(sex);
    p.birth = {static_cast<std::int16_t>(born), day()};
    if (born < 1930 || r.below(4) == 0)
      p.death = {static_cast<std::int16_t>(born + 40 + r.below(50)), day()};
    p.keepsOwnSurname = sex == 'F' && r.below(10) == 0;
    d.persons.push_back(p);
    return p.id;
  };
  auto person = [&](std::int16_t id) -> testdb::TestPerson& {
    return d.persons[static_cast<std::size_t>(id - 1)];
  };
  std::int16_t addressRef = 0;
  auto newAddress = [&](db::StoredDate date) {
    testdb::TestAddress a;
    a.ref = ++addressRef;
    a.date = date;
    a.phoneText =
        "(555) " + std::to_string(100 + r.below(900)) + "-" + std::to_string(1000 + r.below(9000));
    a.parts = {std::to_string(1 + r.below(999)) + " " + word() + " " + r.pick(ways),
               word(),
               r.pick(counties),
               "England",
               std::to_string(10000 + r.below(89999)),
               ""};
    d.addresses.push_back(a);
    return a.ref;
  };

  // Founders, in couples; then each generation's children, who marry
  // among themselves or someone from outside, and have theirs.
  struct Couple {
    std::int16_t husband, wife;
  };
  std::vector<Couple> couples;
  std::vector<Couple> generation;
  for (int i = 0; i < 1500; ++i) {
    const int born = 1780 + r.below(30);
    const std::int16_t husband = newPerson('M', word(), born);
    generation.push_back({husband, newPerson('F', word(), born + r.below(7) - 3)});
  }
  while (!generation.empty() && d.persons.size() < kPersons) {
    couples.insert(couples.end(), generation.begin(), generation.end());
    std::vector<std::int16_t> sons, daughters;
    for (const Couple& c : generation) {
      const int children = r.below(6);
      for (int k = 0; k < children && d.persons.size() < kPersons; ++k) {
        const char sex = r.below(2) == 0 ? 'M' : 'F';
        const std::int16_t child =
            newPerson(sex, person(c.husband).surname, person(c.wife).birth.year + 20 + r.below(20));
        person(child).parent1Id = c.husband;
        person(child).parent2Id = c.wife;
        (sex == 'M' ? sons : daughters).push_back(child);
      }
    }
    generation.clear();
    for (std::int16_t son : sons) {
      if (r.below(4) == 0 || d.persons.size() >= kPersons) continue;
      std::int16_t wife = 0;
      if (!daughters.empty() && r.below(3) != 0) {
        const auto at = static_cast<std::size_t>(r.below(static_cast<int>(daughters.size())));
        wife = daughters[at];
        daughters[at] = daughters.back();
        daughters.pop_back();
      } else {
        wife = newPerson('F', word(), person(son).birth.year + r.below(7) - 3);
      }
      generation.push_back({son, wife});
    }
  }

  std::int16_t miscRef = 0;
  for (const Couple& c : couples) {
    testdb::TestMarriage m;
    m.ref = ++miscRef;
    m.partner1Id = c.husband;
    m.partner2Id = c.wife;
    m.date = {static_cast<std::int16_t>(person(c.wife).birth.year + 18 + r.below(10)), day()};
    m.status = r.below(20) == 0 ? "Divorced" : "";
    m.coupleAddressRef = newAddress({m.date.year, 101});
    d.marriages.push_back(m);
    person(c.husband).marriageRef = m.ref;
    person(c.wife).marriageRef = m.ref;
  }
  const auto firstPlace = static_cast<std::int16_t>(miscRef + 1);
  for (testdb::TestPerson& p : d.persons) {
    if (miscRef >= kMiscRecords) break;
    testdb::TestPlace place{++miscRef, word(), p.death != db::StoredDate{} ? word() : ""};
    d.places.push_back(place);
    p.placesRef = place.ref;
  }
  for (testdb::TestMarriage& m : d.marriages)
    m.marriagePlaceRef = static_cast<std::int16_t>(firstPlace + r.below(miscRef - firstPlace + 1));
  for (testdb::TestPerson& p : d.persons) {
    if (addressRef >= kAddressRecords) break;
    p.addressRef = newAddress({static_cast<std::int16_t>(p.birth.year + 20), 101});
  }
  return d;
}

std::filesystem::path gDirectory;
std::uint64_t gExportBytes = 0;
// The peak resident memory once the export has run, before the baselines.
long gExportPeakKb = 0;

// F4 from its first key to its finish message; the machine and the
// context of the run are made and put away outside the measured time, as
// the program has them all along.
void BM_Export(benchmark::State& state) {
  for (auto _ : state) {
    {
      platform::FakeMachine machine;
      ui::Context ctx(machine, support::sampleSuiteState(), {}, gDirectory);
      ui::initialiseWorkingValues(ctx);
      ctx.exportOptions = 127;
      machine.type("12");
      // The key for the finish message, never seen by the loop's polls.
      machine.pressAfterPolls(1 << 30, platform::Key::character(13));
      const auto start = std::chrono::steady_clock::now();
      commands::createMailMergeFile(ctx);
      state.SetIterationTime(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      ctx.files.closeAll();
    }
  }
  gExportBytes = std::filesystem::file_size(gDirectory / "MAILMRG.TXT");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  gExportPeakKb = usage.ru_maxrss;
  state.counters["persons/s"] =
      benchmark::Counter(static_cast<double>(kPersons) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(gExportBytes);
}

// The core alone over a database opened once: every line into a sink
// that only counts its bytes.
void BM_ExportCore(benchmark::State& state) {
  platform::Screen screen;
  platform::FileTable files(screen, platform::defaultDevices(), gDirectory);
  db::Database db;
  auto name = db::openName(files, testdb::kNameFile);
  if (name) db.take(*name);
  auto address = db::openAddress(files, testdb::kAddressFile, db);
  if (address) db.take(*address);
  auto misc = db::openMisc(files, testdb::kMiscFile, db);
  if (misc) db.take(*misc);
  auto selection = db::selectAll(db);
  if (!name || !address || !misc || !selection) {
    state.SkipWithError("cannot open the database");
    return;
  }
  db.take(std::move(*selection));
  struct CountingSink final : exporting::LineSink {
    std::uint64_t bytes = 0;
    platform::WriteStatus write(std::string_view line) override {
      bytes += line.size();
      return platform::WriteStatus::done();
    }
  } sink;
  exporting::ExportObserver quiet;
  const exporting::ExportFlags flags = exporting::fixExportFlags(127, false, false);
  for (auto _ : state) {
    sink.bytes = 0;
    benchmark::DoNotOptimize(
        exporting::exportPersons(db, flags, exporting::ExportOrder::byId, sink, quiet));
  }
  state.counters["persons/s"] =
      benchmark::Counter(static_cast<double>(kPersons) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(sink.bytes);
}

void BM_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    platform::Screen screen;
    platform::FileTable files(screen, platform::defaultDevices(), gDirectory);
    std::vector<std::uint8_t> record;
    std::uint64_t sum = 0;
    const std::pair<const char*, int> inputs[] = {{testdb::kNameFile, db::kNameRecordLength},
                                                  {testdb::kAddressFile, db::kAddressRecordLength2},
                                                  {testdb::kMiscFile, db::kMiscRecordLength}};
    for (const auto& [name, length] : inputs) {
      platform::Opened<platform::RecordFile> file = files.openRecords(name, length);
      for (std::int64_t n = 1, last = file->recordsPresent(); n <= last; ++n) {
        file->read(n, record);
        sum += record[n % record.size()];
      }
    }
    benchmark::DoNotOptimize(sum);
    platform::Opened<platform::TextWriter> out = files.createText("BASELINE.TXT");
    const std::string line(100, 'x');
    for (std::uint64_t written = 0; written < gExportBytes; written += line.size())
      out->write(std::string_view(line).substr(
          0, std::min<std::uint64_t>(line.size(), gExportBytes - written)));
    out->flush();
    files.closeAll();
  }
}

// What a small C program would do: the three files read whole, the
// export's bytes written in 1 MiB pieces to a file created anew.
void BM_RawIo(benchmark::State& state) {
  const std::string bytes = [] {
    std::string all(gExportBytes, '\0');
    int fd = ::open((gDirectory / "MAILMRG.TXT").c_str(), O_RDONLY);
    if (fd >= 0) {
      benchmark::DoNotOptimize(::read(fd, all.data(), all.size()));
      ::close(fd);
    }
    return all;
  }();
  std::vector<char> input(8 * 1024 * 1024);
  const std::filesystem::path out = gDirectory / "RAW.TXT";
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const char* name : {testdb::kNameFile, testdb::kAddressFile, testdb::kMiscFile}) {
      int fd = ::open((gDirectory / name).c_str(), O_RDONLY);
      ssize_t n = ::read(fd, input.data(), input.size());
      sum += static_cast<std::uint64_t>(n) + static_cast<unsigned char>(input[0]);
      ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
    writeAnew(out, bytes);
  }
}

// Raw I/O as the export must do it: the three files held at once, each
// in memory of its own (the baseline above reads each into the same
// buffer, which stays in the processor's cache), while the export's bytes
// are written.
void BM_RawIoHoldingTheFiles(benchmark::State& state) {
  const std::string bytes(gExportBytes, 'x');
  const std::filesystem::path out = gDirectory / "RAW.TXT";
  for (auto _ : state) {
    std::vector<std::unique_ptr<char[]>> held;
    std::uint64_t sum = 0;
    for (const char* name : {testdb::kNameFile, testdb::kAddressFile, testdb::kMiscFile}) {
      int fd = ::open((gDirectory / name).c_str(), O_RDONLY);
      const auto size = static_cast<std::size_t>(std::filesystem::file_size(gDirectory / name));
      held.emplace_back(new char[size]);
      ssize_t n = ::read(fd, held.back().get(), size);
      sum += static_cast<std::uint64_t>(n) + static_cast<unsigned char>(held.back()[size / 2]);
      ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
    writeAnew(out, bytes);
  }
}

class Capture : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.run_name.function_name +
                (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // --write-database=DIR: the same database into DIR, for the benchmarks
  // that run the programs over it; nothing is measured.
  // With --varied after it, every name and address part made up person
  // by person.
  constexpr std::string_view kWriteOption = "--write-database=";
  // --write-family-database=DIR: the family-like one instead.
  constexpr std::string_view kFamilyOption = "--write-family-database=";
  const bool varied = argc == 3 && std::string_view(argv[2]) == "--varied";
  for (const std::string_view option : {kWriteOption, kFamilyOption}) {
    if ((argc == 2 || (varied && option == kWriteOption)) &&
        std::string_view(argv[1]).starts_with(option)) {
      const std::filesystem::path target(
          std::string(std::string_view(argv[1]).substr(option.size())));
      std::filesystem::create_directories(target);
      TestDatabase data = option == kWriteOption ? generate() : generateFamilies();
      if (varied) vary(data);
      return testdb::writeDatabase(target, data, 1) ? 0 : 1;
    }
  }
  testdb::TempDir dir;
  gDirectory = dir.path();
  // Generating the database costs far more memory than exporting it: do it
  // in a child process so that the peak measured below is the export's.
  pid_t child = fork();
  if (child == 0) {
    bool ok = testdb::writeDatabase(dir.path(), generate(), 1);
    std::fflush(stdout);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "could not generate the database\n");
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  // The export first: the baseline writes as many bytes as it did.
  benchmark::RegisterBenchmark("BM_Export", BM_Export)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  benchmark::RegisterBenchmark("BM_ExportCore", BM_ExportCore)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Baseline", BM_Baseline)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_RawIo", BM_RawIo)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_RawIoHoldingTheFiles", BM_RawIoHoldingTheFiles)
      ->Unit(benchmark::kMillisecond);
  Capture capture;
  benchmark::RunSpecifiedBenchmarks(&capture);
  benchmark::Shutdown();

  double coreTime = capture.seconds["BM_ExportCore"];
  double exportTime = capture.seconds["BM_Export"];
  double baseTime = capture.seconds["BM_Baseline"];
  double rawTime = capture.seconds["BM_RawIo"];
  double holdingTime = capture.seconds["BM_RawIoHoldingTheFiles"];
  std::printf("\npersons: %d, export file: %llu bytes\n", kPersons,
              static_cast<unsigned long long>(gExportBytes));
  if (exportTime > 0)
    std::printf("export: %.0f persons/s (%.2f ms)\n", kPersons / exportTime, exportTime * 1e3);
  if (coreTime > 0)
    std::printf("the core alone (database open, no screen): %.2f ms\n", coreTime * 1e3);
  if (baseTime > 0)
    std::printf("baseline: %.2f ms\nratio export/baseline: %.2f (goal: at most 3)\n",
                baseTime * 1e3, exportTime / baseTime);
  if (rawTime > 0)
    std::printf("raw I/O: %.2f ms\nratio export/raw I/O: %.2f (goal: at most 1.5)\n", rawTime * 1e3,
                exportTime / rawTime);
  if (holdingTime > 0)
    std::printf("raw I/O holding the three files at once: %.2f ms\nratio export/that: %.2f\n",
                holdingTime * 1e3, exportTime / holdingTime);
  std::printf("peak resident memory of the export: %.1f MB (goal: at most 16 MB)\n",
              gExportPeakKb / 1024.0);
  return 0;
}
