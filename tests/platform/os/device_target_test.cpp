#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/file_table.h"
#include "support/test_files.h"

namespace vestrope::platform {
namespace {

namespace fs = std::filesystem;

class DeviceTargetTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir / "suite"); }

  support::TempDir temp;
  fs::path dir = temp.path();
  Screen screen;
};

TEST_F(DeviceTargetTest, APortGoesToACupsQueueOrAPath) {
  FileTable files(screen,
                  {{"LPT1:", "cups:"},
                   {"LPT2:", "cups:Office_Laser"},
                   {"COM1:", "/dev/ttyS0"},
                   {"COM2:", "out/printer.prn"},
                   {"SCRN:", "/tmp/screen.out"}},
                  dir / "suite");
  struct Case {
    const char* name;
    bool cups;
    std::string queue;
    fs::path path;
  };
  const Case cases[] = {
      {"LPT1:", true, "", {}},
      // Port names are found whatever their case, blanks at the end aside.
      {"lpt2:    ", true, "Office_Laser", {}},
      {"COM1:", false, "", "/dev/ttyS0"},
      // A relative path is taken in the state file's directory.
      {"COM2:", false, "", dir / "suite" / "out" / "printer.prn"},
      // The screen cannot be mapped, and a file name is no port.
      {"SCRN:", false, "", {}},
      {"LIST.PRN", false, "", {}},
  };
  for (const Case& c : cases) {
    DeviceTarget target = files.deviceTarget(c.name);
    EXPECT_EQ(target.cups, c.cups) << c.name;
    EXPECT_EQ(target.queue, c.queue) << c.name;
    EXPECT_EQ(target.path, c.path) << c.name;
  }
  auto scrn = files.openChannel("SCRN:");
  ASSERT_TRUE(scrn);
  EXPECT_TRUE(scrn->isScreen());
  EXPECT_TRUE(scrn->finish());
}

TEST_F(DeviceTargetTest, MissingNamesTakeTheDefaults) {
  FileTable files(screen, {{"COM1:", "modem"}}, dir);
  EXPECT_TRUE(files.deviceTarget("LPT1:").cups);
  EXPECT_EQ(files.deviceTarget("LPT1:").queue, "");
  EXPECT_EQ(files.deviceTarget("LPT2:").path, "/dev/lp0");
  EXPECT_EQ(files.deviceTarget("COM1:").path, dir / "modem");
  EXPECT_EQ(files.deviceTarget("COM2:").path, "/dev/ttyS1");
}

// An export named like the printer cannot go into a print job: it is
// refused, and never lands in a file called "cups:".
TEST_F(DeviceTargetTest, APortMappedToCupsIsNoFileToWrite) {
  FileTable files(screen, {{"LPT1:", "cups:Office_Laser"}}, dir);
  EXPECT_EQ(errorOf(files.createText("LPT1:")), FileError::notFile);
  EXPECT_TRUE(files.outputPath("LPT1:").empty());
  EXPECT_FALSE(fs::exists(dir / "cups:Office_Laser"));
}

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(DeviceTargetTest, ACupsQueueThatCannotBeReachedCannotBeOpened) {
  ScopedVariable server("CUPS_SERVER", (dir / "no-scheduler.sock").string());
  FileTable files(screen, {{"LPT1:", "cups:"}, {"LPT2:", "cups:two words"}}, dir);
  auto unreached = files.openChannel("LPT1:", "MailMerge listing MAILMRG.TXT");
  ASSERT_EQ(errorOf(unreached), FileError::failed);
  EXPECT_NE(unreached.fault().err, 0);
  // A name no queue can have is refused before the scheduler is asked.
  auto unnamed = files.openChannel("LPT2:");
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.fault().err, EINVAL);
  EXPECT_EQ(files.openCount(), 0u);
}

}  // namespace
}  // namespace vestrope::platform
