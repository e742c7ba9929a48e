// F5 over a full-size export file (32,767 lines, the most person IDs a
// database can hold) into a file destination and onto the in-memory screen,
// and the raw write(2) of the bytes the file listing wrote (in 1 MiB
// pieces, to a file created anew each time) to compare the first with.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "commands/listing_report.h"
#include "listing_file.h"
#include "platform/fake/fake_machine.h"
#include "raw_io.h"
#include "support/sample_state.h"
#include "ui/context.h"

namespace {

using namespace vestrope;

state::SuiteState benchState(std::string_view destination) {
  state::SuiteState s = support::sampleSuiteState();
  s.fileNames[state::slot::kPrinterDestination] = state::FixedText(14);
  s.fileNames[state::slot::kPrinterDestination].store(destination);
  return s;
}

// The bytes the file listing wrote.
std::string gListed;

void runListing(benchmark::State& state, std::string_view destination, bool answerQuestion) {
  BenchDirectory dir("vestrope-listing-bench");
  for (auto _ : state) {
    platform::FakeMachine machine;
    ui::Context ctx(machine, benchState(destination), {}, dir.path);
    ui::initialiseWorkingValues(ctx);
    if (answerQuestion) machine.type("2");
    // The key for "END of REPORT..." is found only by that wait.
    machine.pressAfterPolls(1 << 30, platform::Key::character('k'));
    commands::listExportFile(ctx);
    benchmark::DoNotOptimize(ctx.screen.changeCount());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  if (answerQuestion) {
    std::ifstream in(dir.path / "LIST.PRN", std::ios::binary);
    gListed.assign(std::istreambuf_iterator<char>(in), {});
  }
}

void BM_ListingIntoFile(benchmark::State& state) { runListing(state, "LIST.PRN", true); }
void BM_ListingOnScreen(benchmark::State& state) { runListing(state, "SCRN:", false); }

void BM_RawWriteOfTheListing(benchmark::State& state) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("vestrope-listing-raw-" + std::to_string(::getpid()));
  for (auto _ : state) writeAnew(out, gListed);
  ::unlink(out.c_str());
  state.counters["bytes"] = static_cast<double>(gListed.size());
}

// The same write after a read(2) of the export file whole, as the
// listing must read it.
void BM_RawReadAndWriteOfTheListing(benchmark::State& state) {
  BenchDirectory dir("vestrope-listing-bench");
  const std::filesystem::path out = dir.path / "RAW.PRN";
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(dir.path / "MAILMRG.TXT"));
  for (auto _ : state) {
    int in = ::open((dir.path / "MAILMRG.TXT").c_str(), O_RDONLY);
    std::unique_ptr<char[]> bytes(new char[size]);
    benchmark::DoNotOptimize(::read(in, bytes.get(), size));
    ::close(in);
    writeAnew(out, gListed);
  }
}

// The file listing first: the raw write writes what it wrote.
BENCHMARK(BM_ListingIntoFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteOfTheListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadAndWriteOfTheListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
