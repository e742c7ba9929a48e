#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/export_command.h"
#include "export/export_fixture.h"
#include "support/failing_allocations.h"
#include "support/test_files.h"

namespace vestrope {
namespace {

// Each allocation of the program in turn fails: the run ends with the one
// line, the old file kept and no temporary file, or (where the program
// can do without the memory) as a run that had it.
TEST(CliOutOfMemory, AFailedAllocationIsOneLineTheOldFileAndNoTemporaryFile) {
  testdb::TempDir dir;
  ASSERT_TRUE(testdb::writeDatabase(dir.path(), support::family(), 0));
  const std::string out = (dir / "out.txt").string();
  cli::ExportRequest request;
  request.directory = dir.path();
  request.options = 127;
  request.format = "csv";
  request.output = out;

  std::ostringstream quiet;
  ASSERT_EQ(cli::runExport(request, quiet), 0) << quiet.str();
  const std::string whole = support::readFile(out);
  const std::vector<std::string> entries = dir.entries();

  int failedRuns = 0;
  for (std::int64_t after = 0;; ++after) {
    ASSERT_TRUE(support::writeFile(out, "old"));
    std::ostringstream err;
    int status = 0;
    std::int64_t failures = 0;
    {
      support::FailingAllocations failing(after, support::FailingAllocations::Mode::once);
      status = cli::runExport(request, err);
      failures = failing.failures();
    }
    if (failures == 0) break;  // past the run's last allocation
    EXPECT_EQ(dir.entries(), entries) << after;
    if (status == 0) {
      EXPECT_EQ(support::readFile(out), whole) << after;
      continue;
    }
    ++failedRuns;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "vestrope-export: not enough memory\n") << after;
    EXPECT_EQ(support::readFile(out), "old") << after;
  }
  EXPECT_GT(failedRuns, 10);
}

}  // namespace
}  // namespace vestrope
