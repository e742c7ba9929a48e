// Every byte of F4's file, for two databases in both ADDRESS layouts,
// every export option, both selections and both orders, against a table
// of digests kept with the tests. A change to the readers or the line
// builder that moves one byte of one line fails here; the message gives
// the new table for when a change of output is meant.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "commands/export_screen.h"
#include "export/export_fixture.h"
#include "export/golden_table.h"
#include "platform/fake/fake_machine.h"
#include "support/demo_database.h"
#include "support/sample_state.h"
#include "ui/context.h"

namespace vestrope::commands {
namespace {

struct Database {
  const char* name;
  std::int16_t layoutVersion;  // for the family; the demo files bring their own
  const char* addressFile;
};

// Runs F4 with the given answers over the files in `dir`.
std::string exportOnce(const testdb::TempDir& dir, const char* addressFile, int options,
                       char selection, char order) {
  platform::FakeMachine machine;
  state::SuiteState state = support::sampleSuiteState();
  state.fileNames[3] = state::FixedText(14);
  state.fileNames[3].store(addressFile);
  ui::Context ctx(machine, state, std::filesystem::path{}, dir.path());
  ui::initialiseWorkingValues(ctx);
  ctx.exportOptions = static_cast<std::int16_t>(options);
  std::filesystem::remove(dir / "MAILMRG.TXT");
  machine.type(std::string{selection, order});
  machine.pressAfterPolls(1 << 30, platform::Key::character(13));
  createMailMergeFile(ctx);
  ctx.files.closeAll();
  return support::readFile(dir / "MAILMRG.TXT");
}

TEST(GoldenExport, EveryOptionSelectionAndOrderGivesTheKeptBytes) {
  const std::map<std::string, std::string> expected = support::readGoldenTable();
  std::ostringstream actual;
  int differing = 0;

  auto runAll = [&](const std::string& label, const testdb::TempDir& dir, const char* addressFile) {
    for (int options = 0; options < 128; ++options) {
      for (char selection : {'1', '2'}) {
        for (char order : {'1', '2'}) {
          std::string file = exportOnce(dir, addressFile, options, selection, order);
          const std::string key = support::goldenKey(label, options, selection, order);
          const std::string value = support::goldenValue(file);
          actual << key << ' ' << value << '\n';
          auto found = expected.find(key);
          if (found == expected.end() || found->second != value) ++differing;
        }
      }
    }
  };

  {
    testdb::TempDir dir;
    const auto made = demo::createDemoDatabase(dir.path());
    ASSERT_TRUE(made) << made.fault().reason;
    ASSERT_EQ(made->result, demo::DemoResult::created) << made->message;
    runAll("demo2", dir, "ADDRESS.DAT");
    runAll("demo1", dir, demo::kAddressLayout1File);
  }
  for (std::int16_t layout : {0, 2}) {
    testdb::TempDir dir;
    testdb::TestDatabase data = support::family();
    for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id);
    data.selected = {1, 3, 4, 8, 10, 12, 14, 20, 22};
    ASSERT_TRUE(testdb::writeDatabase(dir.path(), data, layout));
    runAll("family" + std::to_string(layout), dir, "ADDRESS.DAT");
  }

  EXPECT_EQ(differing, 0) << "exports differ from " << support::goldenTablePath()
                          << "; the table now:\n"
                          << actual.str();
}

}  // namespace
}  // namespace vestrope::commands
