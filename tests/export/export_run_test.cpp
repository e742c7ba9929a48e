/*
 * Runs whole exports over small databases on disk and checks the order of the lines, the running
 * counts, the steps told to the observer and the fault handed back. A run takes persons from the
 * opened database, hands finished lines to a string sink and tells an observer about lines and
 * persons. The database is written first, then opened, and the INDEX file is opened last, because
 * open() closes all files and starts with a new db. The last test compares digests of whole
 * outputs with a stored table.
 */
#include "export/export_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "export/golden_table.h"
#include "support/demo_database.h"

namespace vestrope::exporting {
namespace {

using support::family;

constexpr std::int16_t kEveryOption = 127;

// Hears the run and stops it after `stopAfter` steps.
class Listener : public ExportObserver {
 public:
  std::vector<std::int32_t> steps;
  std::vector<ExportCounts> written;
  // Far above any step of these databases, so a run ends early only where a test lowers it.
  std::int32_t stopAfter = 1 << 30;

  void lineWritten(const ExportCounts& counts) override { written.push_back(counts); }
  bool personDone(std::int32_t step) override {
    steps.push_back(step);
    return step < stopAfter;
  }
};

// The first column of every line.
std::vector<int> idsOf(const std::string& bytes) {
  std::vector<int> ids;
  // Each line must end in CR LF and hold none inside its columns, since the search jumps from one
  // pair to the next. stoi stops at the first comma, so `12,"Mrs."` gives 12.
  for (std::size_t at = 0; at < bytes.size(); at = bytes.find("\r\n", at) + 2)
    ids.push_back(std::stoi(bytes.substr(at)));
  return ids;
}

class ExportCore : public ::testing::Test, public support::ExportDb {
 protected:
  // The order is passed twice, to the flags and to the run, and both must agree. The sink and
  // listener keep what earlier runs gave them, so a second run in one test needs a fresh sink.
  ExportResult run(std::int16_t options, ExportOrder order, const ExportCounts& start = {}) {
    return exportPersons(
        db, fixExportFlags(options, order == ExportOrder::byIndex, db.useHusbandSurname), order,
        sink, listener, start);
  }

  support::StringSink sink;
  Listener listener;
};

TEST_F(ExportCore, IdOrderIndexOrderAndTheSavedSelection) {
  testdb::TestDatabase data = family();
  // Descending entries make index order differ from ID order, so a run that ignored the INDEX file
  // would show.
  for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id);
  data.selected = {1, 3, 12, 20};
  write(data, 0);

  open(true);
  ExportResult all = run(112, ExportOrder::byId);
  EXPECT_FALSE(all.fault);
  EXPECT_TRUE(sink.finished);
  EXPECT_EQ(idsOf(sink.bytes),
            (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 18, 19, 20, 21, 22}));
  // Of 22 persons, six fold into a spouse's line or have none (2, 9, 10, 12, 16 and 17), which
  // leaves 16.
  EXPECT_EQ(all.counts[counter::lines], 16);
  EXPECT_EQ(listener.written.size(), 16u);
  // The observer gets running totals, not the counts of one line, so the last set equals the
  // result.
  EXPECT_EQ(listener.written.back(), all.counts);
  // Folded persons are steps too: 22 steps for 16 lines.
  EXPECT_EQ(listener.steps.size(), 22u);

  // The saved selection, in the INDEX file's order: Mary is not selected,
  // so John has a line of his own.
  sink = {};
  open(false);
  openIndex();
  ExportResult saved = run(112, ExportOrder::byIndex);
  EXPECT_FALSE(saved.fault);
  EXPECT_EQ(idsOf(sink.bytes), (std::vector<int>{20, 12, 3, 1}));
  const std::string john = R"(1,"Mr.","Smith","John","",)";
  // The comma after the 1 keeps the search from matching person 12, and + 2 skips the CR LF.
  // John's line must not be the first, as the search needs a line end before it.
  EXPECT_EQ(sink.bytes.substr(sink.bytes.find("\r\n1,") + 2, john.size()), john);
}

TEST_F(ExportCore, TheObserverEndsTheRunAfterTheCurrentPerson) {
  write(family(), 0);
  open();
  // personDone(3) returns 3 < 3, which is false, so person 3 still gets a line and person 4 is not
  // begun. The early end is no fault, and the sink is still finished.
  listener.stopAfter = 3;
  ExportResult result = run(112, ExportOrder::byId);
  EXPECT_FALSE(result.fault);
  EXPECT_TRUE(sink.finished);
  // Mary is folded into John's line.
  EXPECT_EQ(idsOf(sink.bytes), (std::vector<int>{1, 3}));
  EXPECT_EQ(listener.steps, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(ExportCore, AFailedWriteStopsTheRunWithTheCountsOfTheLinesTaken) {
  write(family(), 1);
  open();
  // The sink takes two lines and refuses the third. Person 2 is folded and writes nothing, so the
  // refusal falls on person 4.
  sink.failAfter = 2;
  sink.err = ENOSPC;
  ExportResult result = run(kEveryOption, ExportOrder::byId);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, platform::FaultKind::writeError);
  EXPECT_EQ(result.fault->role, kExportFileRole);
  EXPECT_EQ(result.fault->err, ENOSPC);
  EXPECT_FALSE(sink.finished);
  // John's couple line and Ann's: the third line (Kate's) is not counted,
  // and no step after the failing one is reported.
  EXPECT_EQ(idsOf(sink.bytes), (std::vector<int>{1, 3}));
  EXPECT_EQ(result.counts[counter::lines], 2);
  EXPECT_EQ(result.counts[counter::places], 3);
  EXPECT_EQ(result.counts[counter::marriages], 1);
  EXPECT_EQ(result.counts[counter::addresses], 1);
  EXPECT_EQ(listener.steps, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(ExportCore, CountsGoOnFromTheStartAndStopAtTheLargestSixteenBitValue) {
  write(family(), 0);
  open();
  ExportCounts start{};
  // Sixteen lines would bring 32760 to 32776. The sixth gives 32766, the seventh 32767, and the
  // count then stays there.
  start[counter::lines] = 32760;
  start[counter::addresses] = 7;
  ExportResult result = run(112, ExportOrder::byId, start);
  EXPECT_EQ(result.counts[counter::lines], kCounterLimit);
  EXPECT_EQ(listener.written[6][counter::lines], 32767);
  EXPECT_EQ(listener.written[5][counter::lines], 32766);
  EXPECT_GT(result.counts[counter::addresses], 7);
}

// The core with a string sink gives F4's bytes: the digests F4's golden
// test keeps, for every option set, selection and order.
TEST(ExportCoreBytes, AreTheBytesOfF4) {
  const std::map<std::string, std::string> expected = support::readGoldenTable();
  ASSERT_FALSE(expected.empty());
  int compared = 0;
  auto runAll = [&](const std::string& label, support::ExportDb& files, const char* addressFile) {
    for (int options = 0; options < 128; ++options) {
      for (char selection : {'1', '2'}) {
        for (char order : {'1', '2'}) {
          // Opened anew for each run, so that each starts from a new db and, in index order, from
          // the first INDEX entry.
          files.open(selection == '1', addressFile);
          const ExportOrder by = order == '1' ? ExportOrder::byIndex : ExportOrder::byId;
          if (by == ExportOrder::byIndex) files.openIndex();
          support::StringSink sink;
          ExportObserver quiet;
          const ExportFlags flags =
              fixExportFlags(static_cast<std::int16_t>(options), by == ExportOrder::byIndex,
                             files.db.useHusbandSurname);
          EXPECT_FALSE(exportPersons(files.db, flags, by, sink, quiet).fault);
          const std::string key = support::goldenKey(label, options, selection, order);
          auto found = expected.find(key);
          // A failed ASSERT leaves only this lambda, and the test goes on with the next database.
          ASSERT_NE(found, expected.end()) << key;
          EXPECT_EQ(support::goldenValue(sink.bytes), found->second) << key;
          ++compared;
        }
      }
    }
  };
  {
    support::ExportDb demo;
    const auto made = demo::createDemoDatabase(demo.dir.path());
    ASSERT_TRUE(made) << made.fault().reason;
    ASSERT_EQ(made->result, demo::DemoResult::created) << made->message;
    runAll("demo2", demo, testdb::kAddressFile);
    runAll("demo1", demo, demo::kAddressLayout1File);
  }
  for (std::int16_t layout : {0, 2}) {
    support::ExportDb files;
    testdb::TestDatabase data = family();
    for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id);
    // Splits couples on purpose: 1, 4, 12 and 14 are selected without their spouses, while 8 and
    // 10 are both in.
    data.selected = {1, 3, 4, 8, 10, 12, 14, 20, 22};
    files.write(data, layout);
    runAll("family" + std::to_string(layout), files, testdb::kAddressFile);
  }
  // Four databases, 128 option sets, and two selections by two orders make 2048 runs; a loop cut
  // short would miss this number.
  EXPECT_EQ(compared, 4 * 128 * 4);
}

}  // namespace
}  // namespace vestrope::exporting
