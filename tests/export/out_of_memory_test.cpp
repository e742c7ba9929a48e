// Memory that cannot be had, at every allocation of the readers and of the
// run in turn: each is a fault the caller can report, never an exception
// that ends the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "export/export_fixture.h"
#include "export/export_run.h"
#include "support/demo_database.h"
#include "support/failing_allocations.h"

namespace vestrope::exporting {
namespace {

using support::FailingAllocations;

// Counts the process's descriptors through /proc/self/fd, so it works only where Linux's /proc is
// mounted. The directory iterator's own descriptor is listed as well, which does no harm as long
// as two results of this function are compared with each other.
std::ptrdiff_t openDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                       std::filesystem::directory_iterator());
}

class OutOfMemory : public ::testing::Test, public support::ExportDb {
 protected:
  void SetUp() override {
    testdb::TestDatabase data = support::family();
    // IDs go in from 22 down to 1, so index order runs against ID order and an export by index
    // can't be mistaken for one by ID.
    for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id);
    data.selected = {1, 3, 12, 20};
    write(data, 0);
  }

  // The openers of F4, saved selection and INDEX order: the first fault.
  std::optional<platform::Fault> openAll() {
    // Drops what an earlier call took, so every round starts from the same empty state. The order
    // below matters: each later opener is handed db with the results of the earlier ones already
    // in it.
    db = db::Database{};
    auto name = db::openName(files, testdb::kNameFile);
    if (!name) return name.fault();
    db.take(*name);
    auto address = db::openAddress(files, testdb::kAddressFile, db);
    if (!address) return address.fault();
    db.take(*address);
    auto misc = db::openMisc(files, testdb::kMiscFile, db);
    if (!misc) return misc.fault();
    db.take(*misc);
    auto selection = db::readSelection(files, testdb::kSelectFile, db);
    if (!selection) return selection.fault();
    db.take(std::move(*selection));
    auto index = db::openIndex(files, testdb::kIndexFile, db);
    if (!index) return index.fault();
    db.take(*index);
    return std::nullopt;
  }
};

TEST_F(OutOfMemory, EveryReaderGivesANoMemoryFaultAndLeavesNoDescriptorOpen) {
  const std::ptrdiff_t before = openDescriptors();
  std::int64_t after = 0;
  // There is no upper bound: the loop ends at the first round in which openAll gets through
  // without a fault.
  for (;; ++after) {
    std::optional<platform::Fault> fault;
    {
      // Lives only in this inner block, so that closeAll and the checks, which may allocate
      // themselves, run with memory available again.
      FailingAllocations failing(after);
      fault = openAll();
    }
    // A fault midway leaves the files opened before it to be closed here; only then can the count
    // be back at its starting value.
    files.closeAll();
    EXPECT_EQ(openDescriptors(), before) << after;
    if (!fault) break;
    EXPECT_EQ(fault->kind, platform::FaultKind::noMemory) << after << " " << fault->role;
  }
  // Rounds 0 to 5 at least must have failed, or the loop has proved too little.
  EXPECT_GT(after, 5);
}

TEST_F(OutOfMemory, TheRunStopsWithTheWholeLinesTakenAndTheirCounts) {
  ExportResult whole;
  std::string bytes;
  auto runOnce = [&](support::StringSink& sink) {
    files.closeAll();
    EXPECT_FALSE(openAll());
    ExportObserver quiet;
    return exportPersons(db, fixExportFlags(127, true, db.useHusbandSurname), ExportOrder::byIndex,
                         sink, quiet);
  };
  {
    support::StringSink sink;
    whole = runOnce(sink);
    ASSERT_FALSE(whole.fault);
    bytes = sink.bytes;
  }
  std::int64_t after = 0;
  for (;; ++after) {
    support::StringSink sink;
    // Room for the full export is taken beforehand, so the sink's own growth never allocates
    // during the run and a failure belongs to exportPersons.
    sink.bytes.reserve(bytes.size());
    ExportResult result;
    {
      files.closeAll();
      ASSERT_FALSE(openAll());
      ExportObserver quiet;
      const ExportFlags flags = fixExportFlags(127, true, db.useHusbandSurname);
      // Begins only after the files are open and the flags are made, which keeps their allocations
      // out of the count.
      FailingAllocations failing(after);
      result = exportPersons(db, flags, ExportOrder::byIndex, sink, quiet);
    }
    if (!result.fault) {
      EXPECT_EQ(sink.bytes, bytes);
      EXPECT_EQ(result.counts, whole.counts);
      break;
    }
    ASSERT_EQ(result.fault->kind, platform::FaultKind::noMemory) << after;
    EXPECT_EQ(result.fault->role, kExportFileRole);
    EXPECT_EQ(result.fault->err, ENOMEM);
    EXPECT_FALSE(sink.finished);
    // The first lines of the export, each whole, and counted.
    EXPECT_EQ(bytes.substr(0, sink.bytes.size()), sink.bytes) << after;
    // A matching prefix could still stop inside a line; this demands that it stop at a line end,
    // or before the first line.
    EXPECT_TRUE(sink.bytes.empty() || sink.bytes.ends_with("\r\n")) << after;
    EXPECT_EQ(result.counts[counter::lines], std::count(sink.bytes.begin(), sink.bytes.end(), '\n'))
        << after;
  }
  EXPECT_GT(after, 0);
}

}  // namespace
}  // namespace vestrope::exporting
