#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_machine.h"
#include "shell/context.h"
#include "shell/main_screen.h"
#include "shell/screen_means.h"
#include "shell/suite_state.h"

namespace vestrope::fixture {

// A test machine that notes, at every wait for a key, whether the cursor
// was shown and where.
class WatchingMachine : public platform::FakeMachine {
 public:
  struct Wait {
    bool cursorShown;
    int row;
    int column;
  };
  std::vector<Wait> waits;

 protected:
  std::optional<platform::Key> readKey(bool wait) override {
    if (wait)
      waits.push_back({screen().cursorVisible(), screen().cursorRow(), screen().cursorColumn()});
    return FakeMachine::readKey(wait);
  }
};

// The suite's usual state: set-up 1, forms 80 wide and 66 long.
inline SuiteState usualState() {
  SuiteState s;
  s.toneFrequency = 800;
  s.toneDuration = 2;
  s.frameChars = "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC";
  s.colourFg = {7, 7, 15, 14, 14, 7, 14, 7, 15, 15, 3, 11};
  s.colourBg = {0, 1, 1, 1, 1, 1, 1, 1, 4, 2, 1, 1};
  s.printerParams = {std::string("\x01\x00PB", 4), "\x1b@", "", "\r\n", "\f", "      "};
  const char* names[] = {"LPT1:",
                         "PRINTER.TBL",
                         "NAME.DAT      ",
                         "ADDRESS.DAT   ",
                         "MISC.DAT      ",
                         "",
                         "",
                         "INDEX.DAT     ",
                         "",
                         "SELECT.WRK    ",
                         "",
                         "MAILMRG.TXT   "};
  for (const char* n : names) s.fileNames.push_back(FixedText::of(n));
  s.devices = platform::defaultDevices();
  return s;
}

inline std::filesystem::path freshDirectory() {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("vestrope-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The main screen painted from the usual state, as the menu loop leaves
// it before running a command (role 1 current, status line blank), with
// a directory of its own for files.
class MainScreenTest : public ::testing::Test {
 protected:
  explicit MainScreenTest(SuiteState state = usualState())
      : directory(freshDirectory()), ctx(machine, std::move(state), {}, directory) {
    initialiseWorkingValues(ctx);
    clearFrameInterior(ctx, 1, 1);
    paintMainScreen(ctx);
    paintFieldsForNow();
    setRole(ctx, roleNormal);
    clearStatusLine(ctx);
  }
  ~MainScreenTest() override {
    ctx.files.closeAll();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  // Stand-in for the form painter until it lands.
  void paintFieldsForNow() {
    struct F {
      int role, row, column, width;
      const char* value;
    };
    const F fields[] = {{8, 6, 19, 14, "NAME.DAT      "},
                        {8, 7, 19, 14, "ADDRESS.DAT   "},
                        {8, 8, 19, 14, "MISC.DAT      "},
                        {8, 9, 19, 14, "INDEX.DAT     "},
                        {8, 10, 19, 14, "SELECT.WRK    "},
                        {8, 11, 19, 14, "MAILMRG.TXT   "},
                        {8, 6, 54, 5, "LPT1:"},
                        {9, 6, 70, 1, "1"},
                        {9, 7, 53, 3, " 80"},
                        {9, 7, 66, 3, " 66"},
                        {9, 8, 53, 2, " 0"},
                        {9, 8, 66, 3, "  0"}};
    setRole(ctx, roleNormal);
    writeAt(ctx, 6, 40, "Printer DEST:");
    writeAt(ctx, 6, 61, "SETUP #:");
    for (const F& f : fields) {
      setRole(ctx, f.role);
      writeAt(ctx, f.row, f.column, f.value);
    }
  }

  std::string row(int r, int column, int length) const {
    return ctx.screen.text(r, column, length);
  }
  int toneCount() const { return static_cast<int>(machine.tones().size()); }

  WatchingMachine machine;
  std::filesystem::path directory;
  Context ctx;
};

}  // namespace vestrope::fixture
