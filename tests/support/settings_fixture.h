#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/menu_loop.h"
#include "forms/main_screen_values.h"
#include "platform/fake/fake_machine.h"
#include "state/suite_state.h"
#include "support/sample_state.h"
#include "support/test_files.h"
#include "ui/context.h"
#include "ui/screen_drawing.h"

namespace vestrope::fixture {

// A test machine that notes, at every wait for a key, whether the cursor
// was shown, where, and what the status line said; a test may also act
// at a wait (put a file in place while a message waits for a key).
class WatchingMachine : public platform::FakeMachine {
 public:
  struct Wait {
    bool cursorShown;
    int row;
    int column;
    std::string statusLine;  // columns 1 to 78 of row 25
  };
  std::vector<Wait> waits;
  std::function<void(int waitNumber)> onWait;

 protected:
  std::optional<platform::Key> readKey(bool wait) override {
    if (wait) {
      waits.push_back({screen().cursorVisible(), screen().cursorRow(), screen().cursorColumn(),
                       screen().text(25, 1, 78)});
      if (onWait) onWait(static_cast<int>(waits.size()));
    }
    return FakeMachine::readKey(wait);
  }
};

// The main screen painted from the sample state, as the menu loop leaves
// it before running a command (role 1 current, status line blank), with
// a directory of its own for files.
class MainScreenTest : public ::testing::Test {
 protected:
  explicit MainScreenTest(state::SuiteState state = support::sampleSuiteState())
      : ctx(machine, std::move(state), {}, directory) {
    ui::initialiseWorkingValues(ctx);
    ui::clearFrameInterior(ctx, 1, 1);
    forms::paintMainScreen(ctx);
    ui::setRole(ctx, ui::roleNormal);
    ui::clearStatusLine(ctx);
  }
  ~MainScreenTest() override { ctx.files.closeAll(); }

  std::string row(int r, int column, int length) const {
    return ctx.screen.text(r, column, length);
  }
  int toneCount() const { return static_cast<int>(machine.tones().size()); }

  WatchingMachine machine;
  support::TempDir tempDir;
  std::filesystem::path directory = tempDir.path();
  ui::Context ctx;
};

}  // namespace vestrope::fixture
