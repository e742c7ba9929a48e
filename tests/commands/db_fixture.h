#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/database_messages.h"
#include "db/database.h"
#include "db/db_fixture.h"
#include "platform/fake/fake_machine.h"
#include "support/db_builder.h"
#include "support/sample_state.h"
#include "ui/context.h"

namespace vestrope::commands {

// Keeps row 25 as it stood each time the program waited for a key, and
// every state row 25 passed through, so that messages that are blanked
// after the key, or shown without a wait, can still be checked.
class RecordingMachine : public platform::FakeMachine, public platform::ScreenObserver {
 public:
  RecordingMachine() { screen().setObserver(this); }
  ~RecordingMachine() override { screen().setObserver(nullptr); }

  std::vector<std::string> rowsAtKey;
  std::vector<std::string> rowHistory;

  void screenChanged() override {
    std::string row = screen().text(25, 1, 80);
    if (rowHistory.empty() || rowHistory.back() != row) rowHistory.push_back(row);
  }

 protected:
  std::optional<platform::Key> readKey(bool wait) override {
    if (wait) rowsAtKey.push_back(screen().text(25, 1, 80));
    return FakeMachine::readKey(wait);
  }
};

// Row 25 as showStatusMessage leaves it over a row of `under`: blanks
// before the column, the text, blanks through column 78, and columns 79
// and 80 as they were.
inline std::string statusRow(int column, const std::string& text, char under = '.') {
  std::string row(static_cast<std::size_t>(column - 1), ' ');
  row += text;
  row.resize(78, ' ');
  return row + std::string(2, under);
}

// The small database of the db tests, with a context whose file names
// point at it and whose row 25 is filled with dots: the database read
// through the screen program's openers, as the export run reads it.
class DbTest : public db::DatabaseFiles {
 protected:
  DbTest() : ctx(machine, support::sampleSuiteState(), {}, dir.path()) {
    ui::initialiseWorkingValues(ctx);
  }

  void dotRow25() { ctx.screen.moveCursor(25, 1), ctx.screen.write(std::string(80, '.')); }
  std::string row25() const { return ctx.screen.text(25, 1, 80); }
  // Writes the database, opens the NAME file and leaves a dotted row 25.
  void openName() {
    writeAll();
    ASSERT_TRUE(openNameFile(ctx, database));
    dotRow25();
  }

  RecordingMachine machine;
  ui::Context ctx;
};

}  // namespace vestrope::commands
