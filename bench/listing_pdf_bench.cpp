// F5 of a 32,767-line export file onto a printer that takes PDF: the
// listing set as pages by the PDF job, whose document goes into a job
// that only counts its bytes (the scheduler's share is not measured).
// Reports pages a second and the process's peak resident memory; a
// listing run in a process of its own (--peak-only) gives the peak of
// the listing alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "commands/listing_report.h"
#include "listing_file.h"
#include "paper/listing_pages.h"
#include "platform/fake/fake_machine.h"
#include "support/sample_state.h"
#include "ui/context.h"

namespace {

using namespace vestrope;

struct Result {
  int pages = 0;
  std::size_t bytes = 0;
};

// The PDF job sends each page in one write, the last with the document's
// end: a write a page.
struct CountingJob final : platform::PrintJob {
  Result* result;
  explicit CountingJob(Result* r) : result(r) {}
  bool write(std::string_view b) override {
    result->bytes += b.size();
    ++result->pages;
    return true;
  }
  bool finish() override { return true; }
  int lastErrno() const override { return 0; }
};

Result listOnce(const BenchDirectory& dir) {
  state::SuiteState s = support::sampleSuiteState();
  s.fileNames[state::slot::kPrinterDestination] = state::FixedText(14);
  s.fileNames[state::slot::kPrinterDestination].store("LPT1:");
  s.devices["LPT1:"] = "cups-pdf:bench";
  platform::FakeMachine machine;
  ui::Context ctx(machine, std::move(s), {}, dir.path);
  ui::initialiseWorkingValues(ctx);
  Result result;
  ctx.files.setPrintJobs([&](const platform::JobRequest& request)
                             -> platform::Result<std::unique_ptr<platform::PrintJob>> {
    paper::ListingLayout layout;
    layout.shape = request.shape;
    layout.title = request.title;
    return std::unique_ptr<platform::PrintJob>(
        std::make_unique<paper::ListingPdfJob>(std::make_unique<CountingJob>(&result), layout));
  });
  machine.type("2");
  // The key for "END of REPORT..." is found only by that wait.
  machine.pressAfterPolls(1 << 30, platform::Key::character('k'));
  commands::listExportFile(ctx);
  return result;
}

double peakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ListingIntoPdf(benchmark::State& state) {
  BenchDirectory dir("vestrope-listing-pdf-bench");
  Result result;
  for (auto _ : state) result = listOnce(dir);
  state.counters["pages"] = result.pages;
  state.counters["pdf_bytes"] = static_cast<double>(result.bytes);
  state.counters["pages_per_s"] = benchmark::Counter(
      static_cast<double>(result.pages) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peakMegabytes();
}

BENCHMARK(BM_ListingIntoPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--peak-only") == 0) {
    BenchDirectory dir("vestrope-listing-pdf-bench");
    const Result result = listOnce(dir);
    std::printf("%d pages, %zu bytes of PDF, peak %.1f MB\n", result.pages, result.bytes,
                peakMegabytes());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
