// F5 over a full-size export file (32,767 lines, the most person IDs a
// database can hold) into a file destination and onto the in-memory screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "listing/listing_report.h"
#include "platform/fake/fake_machine.h"
#include "ui/context.h"
#include "support/sample_state.h"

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
  SuiteState s = support::sampleSuiteState();
  s.fileNames[slot::kPrinterDestination] = FixedText(14);
  s.fileNames[slot::kPrinterDestination].store(destination);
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
