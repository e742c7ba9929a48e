// F5 over a full-size export file (32,767 lines, the most person IDs a
// database can hold) into a file destination and onto the in-memory screen.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "listing/listing_report.h"
#include "platform/fake/fake_machine.h"
#include "shell/context.h"

namespace {

using namespace vestrope;

constexpr int kLines = 32767;

struct BenchDirectory {
  BenchDirectory() {
    path = std::filesystem::temp_directory_path() /
           ("vestrope-listing-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::ofstream out(path / "MAILMRG.TXT", std::ios::binary);
    for (int id = 1; id <= kLines; ++id) {
      out << id << ",\"Mr.\",\"Surname" << id % 977 << "\",\"Given Names\",\"\","
          << "\"(555) 123-4567\",\"" << id << " Long Street Name\",\"Apartment 12\","
          << "\"Some Town\",\"State\",\"12345\"\r\n";
    }
  }
  ~BenchDirectory() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

SuiteState benchState(std::string_view destination) {
  SuiteState s;
  s.toneFrequency = 800;
  s.toneDuration = 2;
  s.frameChars = "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC";
  s.colourFg = {7, 7, 15, 14, 14, 7, 14, 7, 15, 15, 3, 11};
  s.colourBg = {0, 1, 1, 1, 1, 1, 1, 1, 4, 2, 1, 1};
  s.printerParams = {std::string("\x01\x00PB", 4), "\x1b@", "", "\r\n", "\f", "      "};
  s.fileNames.assign(12, FixedText(14));
  s.fileNames[slot::kPrinterDestination].store(destination);
  s.fileNames[slot::kExport].store("MAILMRG.TXT");
  s.devices = platform::defaultDevices();
  return s;
}

void runListing(benchmark::State& state, std::string_view destination, bool answerQuestion) {
  BenchDirectory dir;
  for (auto _ : state) {
    platform::FakeMachine machine;
    Context ctx(machine, benchState(destination), {}, dir.path);
    initialiseWorkingValues(ctx);
    if (answerQuestion) machine.type("2");
    // The key for "END of REPORT..." is found only by that wait.
    machine.pressAfterPolls(1 << 30, platform::Key::character('k'));
    listExportFile(ctx);
    benchmark::DoNotOptimize(ctx.screen.changeCount());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ListingIntoFile(benchmark::State& state) { runListing(state, "LIST.PRN", true); }
void BM_ListingOnScreen(benchmark::State& state) { runListing(state, "SCRN:", false); }

BENCHMARK(BM_ListingIntoFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
