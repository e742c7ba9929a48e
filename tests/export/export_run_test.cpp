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

namespace vestrope {
namespace {

using support::family;

constexpr std::int16_t kEveryOption = 127;

// Hears the run and stops it after `stopAfter` steps.
class Listener : public ExportObserver {
 public:
  std::vector<std::int32_t> steps;
  std::vector<ExportCounts> written;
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
  for (std::size_t at = 0; at < bytes.size(); at = bytes.find("\r\n", at) + 2)
    ids.push_back(std::stoi(bytes.substr(at)));
  return ids;
}

class ExportCore : public ::testing::Test, public support::ExportDb {
 protected:
  ExportResult run(std::int16_t options, ExportOrder order, const ExportCounts& start = {}) {
    return exportPersons(db, fixExportFlags(options, order == ExportOrder::byIndex,
                                            db.useHusbandSurname),
                         order, sink, listener, start);
  }

  support::StringSink sink;
  Listener listener;
};

TEST_F(ExportCore, IdOrderIndexOrderAndTheSavedSelection) {
  testdb::TestDatabase data = family();
  for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id);
  data.selected = {1, 3, 12, 20};
  write(data, 0);

  open(true);
  ExportResult all = run(112, ExportOrder::byId);
  EXPECT_FALSE(all.fault);
  EXPECT_TRUE(sink.finished);
  EXPECT_EQ(idsOf(sink.bytes),
            (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 18, 19, 20, 21, 22}));
  EXPECT_EQ(all.counts[counter::lines], 16);
  EXPECT_EQ(listener.written.size(), 16u);
  EXPECT_EQ(listener.written.back(), all.counts);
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
  EXPECT_EQ(sink.bytes.substr(sink.bytes.find("\r\n1,") + 2, john.size()), john);
}

TEST_F(ExportCore, TheObserverEndsTheRunAfterTheCurrentPerson) {
  write(family(), 0);
  open();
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

// With helper threads the sink, the observer and the result hear exactly
// what they hear from the run alone: the same lines, counts and steps,
// the same stop after an Esc, the same failed write, in either order.
TEST_F(ExportCore, HelpersChangeNothingTheRunTellsOrWrites) {
  testdb::TestDatabase data = family();
  // One entry names nobody.
  for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id == 11 ? 0 : id);
  write(data, 1);
  ExportThreads helpers;
  helpers.helpers = 4;
  helpers.chunk = 3;
  helpers.fewestPersons = 0;
  struct Case {
    std::int32_t stopAfter;
    std::optional<int> failAfter;
  };
  const Case cases[] = {
      {1 << 30, std::nullopt}, {1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt},
      {7, std::nullopt},       {1 << 30, 0},      {1 << 30, 2},      {1 << 30, 9}};
  for (ExportOrder order : {ExportOrder::byId, ExportOrder::byIndex}) {
    for (const Case& c : cases) {
      auto runWith = [&](const ExportThreads& threads, support::StringSink& out, Listener& heard) {
        open();
        if (order == ExportOrder::byIndex) openIndex();
        out.failAfter = c.failAfter;
        out.err = EIO;
        heard.stopAfter = c.stopAfter;
        return exportPersons(
            db, fixExportFlags(kEveryOption, order == ExportOrder::byIndex, db.useHusbandSurname),
            order, out, heard, {}, threads);
      };
      support::StringSink aloneSink;
      Listener alone;
      const ExportResult expected = runWith(ExportThreads{}, aloneSink, alone);
      support::StringSink sharedSink;
      Listener shared;
      const ExportResult result = runWith(helpers, sharedSink, shared);
      const std::string what = "stop after " + std::to_string(c.stopAfter) + ", fail after " +
                               std::to_string(c.failAfter.value_or(-1)) +
                               (order == ExportOrder::byIndex ? ", by index" : ", by ID");
      EXPECT_EQ(sharedSink.bytes, aloneSink.bytes) << what;
      EXPECT_EQ(sharedSink.finished, aloneSink.finished) << what;
      EXPECT_EQ(shared.steps, alone.steps) << what;
      EXPECT_EQ(shared.written, alone.written) << what;
      EXPECT_EQ(result.counts, expected.counts) << what;
      ASSERT_EQ(result.fault.has_value(), expected.fault.has_value()) << what;
      if (expected.fault) {
        EXPECT_EQ(result.fault->kind, expected.fault->kind) << what;
        EXPECT_EQ(result.fault->err, expected.fault->err) << what;
      }
    }
  }
}

// A database large enough for the helpers the run takes by itself (as
// many as the processors allow, chunks of their own size): the same bytes,
// counts and steps as the run alone, whole or stopped part way, in either
// order.
TEST_F(ExportCore, ALargeDatabaseComesOutTheSameWithTheHelpersOfItsOwnChoice) {
  constexpr std::int16_t kPersons = 6000;
  testdb::TestDatabase data;
  const char* surnames[] = {"Abbott", "Baker", "Van Der Berg", "Carter"};
  const char* towns[] = {"Boston", "Salem", "Port Royal"};
  std::int16_t miscRef = 0;
  for (std::int16_t id = 1; id <= kPersons; ++id) {
    testdb::TestPerson p;
    p.id = id;
    p.sex = id % 2 == 1 ? 'M' : 'F';
    p.surname = surnames[id % 4];
    p.givenNames = p.sex == 'M' ? "John Henry" : "Mary Ann";
    p.birth = {static_cast<std::int16_t>(1800 + id % 150),
               static_cast<std::int16_t>(101 + id % 28)};
    p.parent1Id = static_cast<std::int16_t>(id / 2);
    data.persons.push_back(p);
  }
  for (std::int16_t husband = 1; husband + 1 <= kPersons; husband += 4) {
    testdb::TestMarriage m;
    m.ref = ++miscRef;
    m.partner1Id = husband;
    m.partner2Id = static_cast<std::int16_t>(husband + 1);
    m.date = {static_cast<std::int16_t>(1850 + husband % 100), 615};
    m.coupleAddressRef = static_cast<std::int16_t>(m.ref);
    data.marriages.push_back(m);
    data.persons[static_cast<std::size_t>(husband - 1)].marriageRef = m.ref;
    data.persons[static_cast<std::size_t>(husband)].marriageRef = m.ref;
    testdb::TestAddress a;
    a.ref = m.ref;
    a.date = {1990, 101};
    a.phoneText = "(555) 123-" + std::to_string(1000 + m.ref % 9000);
    a.parts = {
        std::to_string(m.ref) + " High Street", towns[m.ref % 3], "Essex", "USA", "01234", ""};
    data.addresses.push_back(a);
  }
  for (std::int16_t id = 1; id <= kPersons; id += 3) {
    testdb::TestPlace place{++miscRef, towns[id % 3], id % 2 == 0 ? towns[(id + 1) % 3] : ""};
    data.places.push_back(place);
    data.persons[static_cast<std::size_t>(id - 1)].placesRef = place.ref;
  }
  for (std::int16_t id = kPersons; id >= 1; --id) data.index.push_back(id);
  write(data, 1);

  ExportThreads alone;
  alone.helpers = 0;
  for (ExportOrder order : {ExportOrder::byId, ExportOrder::byIndex}) {
    for (std::int32_t stopAfter : {1 << 30, 4321}) {
      std::string bytes[2];
      Listener heard[2];
      ExportResult results[2];
      for (int shared = 0; shared < 2; ++shared) {
        open();
        if (order == ExportOrder::byIndex) openIndex();
        support::StringSink out;
        heard[shared].stopAfter = stopAfter;
        results[shared] = exportPersons(
            db, fixExportFlags(kEveryOption, order == ExportOrder::byIndex, db.useHusbandSurname),
            order, out, heard[shared], {}, shared ? ExportThreads{} : alone);
        bytes[shared] = out.bytes;
      }
      const std::string what = std::string(order == ExportOrder::byIndex ? "by index" : "by ID") +
                               ", stop after " + std::to_string(stopAfter);
      EXPECT_FALSE(results[1].fault) << what;
      EXPECT_GT(bytes[0].size(), 100000u) << what;
      EXPECT_TRUE(bytes[1] == bytes[0]) << what;
      EXPECT_EQ(results[1].counts, results[0].counts) << what;
      EXPECT_EQ(heard[1].steps, heard[0].steps) << what;
      EXPECT_EQ(heard[1].written, heard[0].written) << what;
    }
  }
}

TEST_F(ExportCore, CountsGoOnFromTheStartAndStopAtTheLargestSixteenBitValue) {
  write(family(), 0);
  open();
  ExportCounts start{};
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
  // On its own, and with helper threads forced on the small databases:
  // several helpers over chunks of two persons, and one helper over
  // chunks of one, with which the run builds chunks ahead itself.
  ExportThreads several;
  several.helpers = 3;
  several.chunk = 2;
  several.fewestPersons = 0;
  ExportThreads one;
  one.helpers = 1;
  one.chunk = 1;
  one.fewestPersons = 0;
  const ExportThreads settings[] = {ExportThreads{}, several, one};
  int compared = 0;
  auto runAll = [&](const std::string& label, support::ExportDb& files, const char* addressFile) {
    for (const ExportThreads& threads : settings) {
      for (int options = 0; options < 128; ++options) {
        for (char selection : {'1', '2'}) {
          for (char order : {'1', '2'}) {
            files.open(selection == '1', addressFile);
            const ExportOrder by = order == '1' ? ExportOrder::byIndex : ExportOrder::byId;
            if (by == ExportOrder::byIndex) files.openIndex();
            support::StringSink sink;
            ExportObserver quiet;
            const ExportFlags flags =
                fixExportFlags(static_cast<std::int16_t>(options), by == ExportOrder::byIndex,
                               files.db.useHusbandSurname);
            EXPECT_FALSE(exportPersons(files.db, flags, by, sink, quiet, {}, threads).fault);
            const std::string key = support::goldenKey(label, options, selection, order);
            auto found = expected.find(key);
            ASSERT_NE(found, expected.end()) << key;
            EXPECT_EQ(support::goldenValue(sink.bytes), found->second)
                << key << " with " << threads.helpers << " helpers";
            ++compared;
          }
        }
      }
    }
  };
  {
    support::ExportDb demo;
    std::string message;
    ASSERT_EQ(testdb::createDemoDatabase(demo.dir.path(), message), testdb::DemoResult::created)
        << message;
    runAll("demo2", demo, testdb::kAddressFile);
    runAll("demo1", demo, testdb::kAddressLayout1File);
  }
  for (std::int16_t layout : {0, 2}) {
    support::ExportDb files;
    testdb::TestDatabase data = family();
    for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id);
    data.selected = {1, 3, 4, 8, 10, 12, 14, 20, 22};
    files.write(data, layout);
    runAll("family" + std::to_string(layout), files, testdb::kAddressFile);
  }
  EXPECT_EQ(compared, 3 * 4 * 128 * 4);
}

}  // namespace
}  // namespace vestrope
