/*
 * Drives the main screen and its menu loop with queued keys on a fake machine, then checks cells,
 * attributes, tones and the commands that ran. MainScreenTest prepares a screen with an earlier
 * program's leavings; MenuLoopTest paints the main screen over it and puts recorders in place of
 * the commands. Keys are queued before the loop starts, and the loop ends by a hand-over or, when
 * the keys run out, by KeyboardClosed. Tests that need files or a state path build a Context of
 * their own.
 */
#include "app/menu_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/main_screen_fixture.h"
#include "support/sample_state.h"
#include "support/test_files.h"

namespace vestrope::app {
namespace {

using support::cellsHaveAttribute;
using support::textAt;
using support::textInAttribute;

// kTop is expected along the bottom edge as well, at (24, 40) for one.
constexpr std::uint8_t kTopLeft = 0xC9, kTop = 0xCD, kTopRight = 0xBB, kSide = 0xBA,
                       kBottomLeft = 0xC8, kBottomRight = 0xBC;

class MainScreenTest : public support::ProgramFixture {
 protected:
  MainScreenTest() {
    // What the previous program left: column 80 and the status line stay.
    ctx.screen.setAttribute(0x70);
    ctx.screen.clear();
    ui::writeAt(ctx, 25, 1, "left by ORBELIN");
    // Blanks rows 2 to 23 and columns 2 to 78 only, so the cells around them keep 0x70 and later
    // show whether something wrote there.
    ui::clearFrameInterior(ctx, 1, 1);
  }

  // Character and attribute are compared apart and the place is printed with each, so a failure
  // tells which of the two is wrong and where.
  void expectCell(int row, int column, std::uint8_t character, int r) {
    EXPECT_EQ(screen().characterAt(row, column), character) << "(" << row << ", " << column << ")";
    EXPECT_EQ(screen().attributeAt(row, column), role(r)) << "(" << row << ", " << column << ")";
  }
};

TEST_F(MainScreenTest, PaintsFramesFormsAndValues) {
  forms::paintMainScreen(ctx);
  // The full-screen frame in the active role, the box over it in the
  // inactive role with its corners on the frame's edges.
  expectCell(1, 1, kTopLeft, ui::roleFrameActive);
  expectCell(1, 40, kTop, ui::roleFrameActive);
  expectCell(1, 79, kTopRight, ui::roleFrameActive);
  expectCell(11, 79, kSide, ui::roleFrameActive);
  expectCell(24, 1, kBottomLeft, ui::roleFrameActive);
  expectCell(24, 40, kTop, ui::roleFrameActive);
  expectCell(12, 41, kTopLeft, ui::roleFrameInactive);
  expectCell(12, 79, kTopRight, ui::roleFrameInactive);
  // (11, 79) above is in the active role and this cell is not: from row 12 down the box's right
  // side takes over the shared column.
  expectCell(23, 79, kSide, ui::roleFrameInactive);
  expectCell(24, 41, kBottomLeft, ui::roleFrameInactive);
  expectCell(24, 79, kBottomRight, ui::roleFrameInactive);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen().attributeAt(row, 80), 0x70) << row;
  EXPECT_TRUE(textAt(screen(), 25, 1, "left by ORBELIN"));

  EXPECT_TRUE(textInAttribute(screen(), 3, 21, "* * *  MailMerge Export Program  * * *",
                              role(ui::roleHighlight)));
  // Each file name field is 14 cells wide from column 19: NAME.DAT is followed by six blanks,
  // MAILMRG.TXT by three.
  for (int row = 6; row <= 11; ++row) {
    EXPECT_TRUE(cellsHaveAttribute(screen(), row, 19, 14, role(ui::roleTextField))) << row;
  }
  EXPECT_TRUE(textAt(screen(), 6, 19, "NAME.DAT      "));
  EXPECT_TRUE(textAt(screen(), 11, 19, "MAILMRG.TXT   "));
  EXPECT_TRUE(textInAttribute(screen(), 6, 40, "Printer DEST:", role(ui::roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 54, "LPT1:", role(ui::roleTextField)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 70, "1", role(ui::roleNumberField)));
  // The leading blank is part of the expected text, so the unused cell of the field must carry the
  // number field's colour too.
  EXPECT_TRUE(textInAttribute(screen(), 7, 53, " 80", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 7, 66, " 66", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 8, 53, " 0", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 8, 66, "  0", role(ui::roleNumberField)));

  EXPECT_TRUE(textInAttribute(screen(), 13, 53, "EXPORT Options", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 14, 49, "0", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 15, 49, "1", role(ui::roleNormal)));
  // The start options are 112 = 16 + 32 + 64, bits 4 to 6, so options 5, 6 and 7 stand highlighted
  // while 1 and 4 stay plain.
  EXPECT_TRUE(textInAttribute(screen(), 18, 49, "4", role(ui::roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 19, 49, "5", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 21, 49, "6", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 22, 49, "7", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 15, 8, "F1  Change FILE Names", role(ui::roleNormal)));
  EXPECT_FALSE(screen().cursorVisible());
}

// The menu loop on the painted main screen, with commands that record what
// they saw, so that the loop can be watched without the real commands.
class MenuLoopTest : public MainScreenTest {
 protected:
  MenuLoopTest() {
    forms::paintMainScreen(ctx);
    // Each recorder gets the key code that should start its command: 59 to 63 for F1 to F5, which
    // are also the codes of the characters ; to ?.
    commands.fileNames = record(59);
    commands.printerParameters = record(60);
    commands.exportOptions = record(61);
    commands.createExport = record(62);
    commands.listExport = record(63);
    commands.handOverToMainMenu = [this](ui::Context&) {
      ++handOvers;
      // With no results set, a hand-over succeeds. Otherwise the count, already raised, picks the
      // result: the first call reads element 0. The list needs an entry for each call a test
      // makes.
      return handOverResults.empty() ? true : handOverResults[handOvers - 1];
    };
  }

  // What a command found when it started. It is noted at that moment because the loop takes the
  // label's mark off again afterwards.
  struct Run {
    int keyCode;
    std::uint8_t labelAttribute;
    std::uint8_t currentAttribute;
  };

  // The code gives both the label's row and its number: 59 is row 15 and F1, 63 is row 19 and F5.
  // The recorder also checks that the label stands there.
  std::function<void(ui::Context&)> record(int code) {
    return [this, code](ui::Context& c) {
      runs.push_back({code, c.screen.attributeAt(code - 44, 8), c.screen.attribute()});
      EXPECT_EQ(c.screen.text(code - 44, 8, 2), "F" + std::to_string(code - 58));
    };
  }

  // Runs the loop until it leaves or the keys run out; true when it left.
  bool runLoop() {
    // Waiting with no key left raises KeyboardClosed, the usual end of these tests. Another
    // exception is not caught here and fails the test.
    try {
      runMenuLoop(ctx, commands);
      return true;
    } catch (const platform::KeyboardClosed&) {
      return false;
    }
  }

  MenuCommands commands;
  std::vector<Run> runs;
  int handOvers = 0;
  std::vector<bool> handOverResults;
};

TEST_F(MenuLoopTest, FirstPassClearsTheStatusLineAndMarksNoLabel) {
  support::ScreenImage painted(screen());
  // No key is queued, so the loop stops at its first wait and what has changed is the work of the
  // first pass alone.
  EXPECT_FALSE(runLoop());
  EXPECT_TRUE(support::sameScreen(painted, screen(), 1, 24));
  EXPECT_TRUE(textInAttribute(screen(), 25, 1, std::string(78, ' '), role(ui::roleNormal)));
  EXPECT_EQ(screen().attributeAt(25, 79), 0x70);
  // The status line was blanked in role 1 while the highlight role is current at the wait, so the
  // line has to be cleared before the role is changed.
  EXPECT_EQ(screen().attribute(), role(ui::roleHighlight));
  EXPECT_FALSE(screen().cursorVisible());
}

TEST_F(MenuLoopTest, KeysThatSelectNothingSoundTheToneAndChangeNothing) {
  // A run without keys brings the screen to its waiting state first, so the comparison at the end
  // shows only what the keys did.
  EXPECT_FALSE(runLoop());
  support::ScreenImage waiting(screen());
  int refused = 0;
  for (std::uint8_t code :
       {platform::scan::kF6, platform::scan::kF7, platform::scan::kF8, platform::scan::kF10,
        platform::scan::kUp, platform::scan::kDown, platform::scan::kLeft, platform::scan::kRight,
        platform::scan::kHome, platform::scan::kEnd, platform::scan::kPageUp,
        platform::scan::kPageDown, platform::scan::kInsert, platform::scan::kDelete,
        platform::scan::kShiftTab}) {
    machine.pressScan(code);
    ++refused;
  }
  // The characters : and @ lie just outside the range ; to ? that runs commands. Capital C is left
  // out below because it hands over, while the small c has to be refused.
  std::string ordinary = "\r\x1b\t\b:@[c0123456789 ";
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (c != 'C') ordinary += c;
  }
  for (char c = 'a'; c <= 'z'; ++c) ordinary += c;
  machine.type(ordinary);
  // Each key must give one tone: 15 scan codes and 19 + 25 + 26 = 70 characters make 85.
  refused += static_cast<int>(ordinary.size());

  EXPECT_FALSE(runLoop());
  EXPECT_EQ(static_cast<int>(machine.tones().size()), refused);
  EXPECT_EQ(machine.tones().front().frequency, 800);
  EXPECT_EQ(machine.tones().front().ticks, 2);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(handOvers, 0);
  EXPECT_TRUE(support::sameScreen(waiting, screen()));
}

TEST_F(MenuLoopTest, EachCommandKeyRunsItsCommandWithItsLabelMarked) {
  // The function keys and the characters of the same codes.
  machine.pressScan(platform::scan::kF1).pressScan(platform::scan::kF2);
  machine.pressScan(platform::scan::kF3).pressScan(platform::scan::kF4);
  machine.pressScan(platform::scan::kF5).type(";<=>?");
  EXPECT_FALSE(runLoop());
  // Five function keys and then five characters make ten runs, so runs 0 and 5 both expect code
  // 59.
  ASSERT_EQ(runs.size(), 10u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].keyCode, 59 + static_cast<int>(i % 5));
    EXPECT_EQ(runs[i].labelAttribute, role(ui::roleHighlight));
    // The label is highlighted but the current colours are already those of role 1, so a command
    // can write plain text at once.
    EXPECT_EQ(runs[i].currentAttribute, role(ui::roleNormal));
  }
  EXPECT_TRUE(machine.tones().empty());
  // Rows 15 to 19 hold the labels F1 to F5, two cells each from column 8; none may keep its mark
  // once its command is over.
  for (int row = 15; row <= 19; ++row) {
    EXPECT_TRUE(cellsHaveAttribute(screen(), row, 8, 2, role(ui::roleNormal))) << row;
  }
}

// The loop gets no commands here, so the program's own file names command runs. The semicolon is
// character 59, the code F1 has, and that is what keyCode must hold.
TEST_F(MainScreenTest, SemicolonRunsTheFileNamesCommandWithF1Marked) {
  forms::paintMainScreen(ctx);
  machine.type(";");
  // The keys run out while F1 waits in its editor.
  EXPECT_THROW(runMenuLoop(ctx), platform::KeyboardClosed);
  EXPECT_TRUE(textInAttribute(screen(), 15, 8, "F1", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 15, 10, "  Change FILE Names", role(ui::roleNormal)));
  EXPECT_EQ(ctx.keyCode, 59);
  EXPECT_TRUE(machine.tones().empty());
}

TEST_F(MenuLoopTest, AfterACommandTheLoopClosesFilesClearsTheLineAndUnmarks) {
  // A directory of its own, so that runs side by side cannot meet there.
  support::TempDir dir;
  // A second context on the same machine, so it draws on the screen the fixture has already
  // painted while its files go to the temporary directory.
  ui::Context withFiles(machine, support::sampleSuiteState(), {}, dir.path());
  ui::initialiseWorkingValues(withFiles);
  // Leaves an open file, a changed current role and a message for the loop to clear up, and one
  // cell at (3, 2) that the loop must not touch.
  commands.createExport = [](ui::Context& c) {
    ASSERT_TRUE(c.files.createText("OUT.TXT"));
    ui::setRole(c, ui::roleHighlight);
    ui::showStatusMessage(c, 10, "a command's message");
    ui::writeAt(c, 3, 2, "x");
  };
  machine.pressScan(platform::scan::kF4);
  // runLoop works on the fixture's ctx, so the loop is called directly; the keys running out after
  // F4 is the expected end.
  try {
    runMenuLoop(withFiles, commands);
  } catch (const platform::KeyboardClosed&) {
  }
  EXPECT_EQ(withFiles.files.openCount(), 0u);
  EXPECT_EQ(withFiles.keyCode, 62);
  // The message was written in the highlight role, so blanks in role 1 show that the line was
  // cleared after the command and with the role put back.
  EXPECT_TRUE(textInAttribute(screen(), 25, 1, std::string(78, ' '), role(ui::roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 18, 8, "F4", role(ui::roleNormal)));
  // The loop restores only these; the rest is the command's to put back.
  EXPECT_TRUE(textAt(screen(), 3, 2, "x"));
}

TEST_F(MenuLoopTest, F9MarksItsLabelRedrawsTheFrameAndHandsOver) {
  machine.pressScan(platform::scan::kF9);
  EXPECT_TRUE(runLoop());
  EXPECT_EQ(handOvers, 1);
  // The mark stays on, unlike after F1 to F5, since the loop leaves without another pass.
  EXPECT_TRUE(textInAttribute(screen(), 21, 8, "F9", role(ui::roleHighlight)));
  // The full-screen frame over the box corners on its edges.
  expectCell(12, 79, kSide, ui::roleFrameActive);
  expectCell(24, 41, kTop, ui::roleFrameActive);
  expectCell(24, 79, kBottomRight, ui::roleFrameActive);
  // This corner lies inside the full-screen frame and not on its edge, so redrawing that frame
  // leaves it as it was.
  expectCell(12, 41, kTopLeft, ui::roleFrameInactive);
  EXPECT_EQ(screen().attribute(), role(ui::roleNormal));
  EXPECT_TRUE(machine.tones().empty());
}

TEST_F(MenuLoopTest, CapitalCLeavesAsF9Does) {
  machine.type("C");
  EXPECT_TRUE(runLoop());
  EXPECT_EQ(handOvers, 1);
  // Capital C is character 67, the number that F9 has as a scan code, so the two keys look alike
  // to the loop.
  EXPECT_EQ(ctx.keyCode, 67);
  EXPECT_TRUE(textInAttribute(screen(), 21, 8, "F9", role(ui::roleHighlight)));
}

TEST_F(MenuLoopTest, AFailedHandOverAsksForTheDiskAndTriesAgain) {
  handOverResults = {false, false, true};
  // F9 makes the first try and x the second. Both fail and the keys run out at the question, so
  // the third result is not reached yet.
  machine.pressScan(platform::scan::kF9).type("x");
  EXPECT_FALSE(runLoop());
  EXPECT_EQ(handOvers, 2);
  EXPECT_TRUE(textInAttribute(screen(), 25, 1,
                              std::string(21, ' ') + "Put PROGRAM disk in default drive...",
                              role(ui::roleNormal)));
  support::ScreenImage asking(screen());

  // Every retry clears the line and tries again, with nothing else changed.
  handOvers = 0;
  // With the count back at 0 the results start over: F9, x and F1 make three tries and the last
  // succeeds. F1 only answers the question here, so its command must not run.
  machine.pressScan(platform::scan::kF9).type("x").pressScan(platform::scan::kF1);
  EXPECT_TRUE(runLoop());
  EXPECT_EQ(handOvers, 3);
  EXPECT_EQ(machine.keysLeft(), 0u);
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(support::sameScreen(asking, screen(), 1, 24));
  EXPECT_TRUE(textInAttribute(screen(), 25, 1, std::string(78, ' '), role(ui::roleNormal)));
  EXPECT_TRUE(machine.tones().empty());
}

TEST_F(MainScreenTest, F9WritesTheStateAndStartsOrbelinRetryingAfterAKey) {
  support::TempDir dir;
  ui::Context run(machine, support::sampleSuiteState(), dir / "STATE.JSON", dir.path());
  ui::initialiseWorkingValues(run);
  forms::paintMainScreen(run);
  // Changed in memory after the context was built, so finding this name in the file shows that the
  // hand-over wrote the current state.
  run.state.fileNames[state::slot::kName].store("OTHER.DAT");
  // The first start fails and the second succeeds, so x is the key that asks for the retry.
  machine.setStartResults({false, true});
  machine.pressScan(platform::scan::kF9).type("x");

  runMenuLoop(run);
  ASSERT_EQ(machine.programStarts().size(), 2u);
  for (const auto& start : machine.programStarts()) {
    EXPECT_EQ(start.name, "ORBELIN");
    EXPECT_EQ(start.arguments, std::vector<std::string>{(dir / "STATE.JSON").string()});
  }
  platform::Result<state::SuiteState> written = state::readStateFile(dir / "STATE.JSON");
  ASSERT_TRUE(written) << written.fault().reason;
  // The name comes back padded to 14 characters, nine and five blanks.
  EXPECT_EQ(written->fileNames[state::slot::kName].str(), "OTHER.DAT     ");
  EXPECT_EQ(machine.keysLeft(), 0u);
  EXPECT_TRUE(textInAttribute(screen(), 25, 1, std::string(78, ' '), role(ui::roleNormal)));
}

// A machine that notes the status line at every wait for a key and may
// put things right at one.
class StatusWatchingMachine : public platform::FakeMachine {
 public:
  std::vector<std::string> statusLines;
  // Run at the wait after the menu's own.
  std::function<void()> atSecondWait;

 protected:
  // The line is noted and the hook run before the base class hands out the key, so whatever the
  // hook mends is in place for the retry that key starts. Calls that do not wait are passed on
  // unnoted.
  std::optional<platform::Key> readKey(bool wait) override {
    if (wait) {
      statusLines.push_back(screen().text(25, 1, 78));
      if (statusLines.size() == 2 && atSecondWait) atSecondWait();
    }
    return platform::FakeMachine::readKey(wait);
  }
};

// No disk helps a state file that cannot be written: the line says which
// file and why, and a key tries again.
TEST(MenuLoopHandOver, AStateFileThatCannotBeWrittenIsNamedWithTheReason) {
  support::TempDir dir;
  struct Case {
    std::filesystem::path path;
    std::string expected;
  };
  // The system's words for a path whose directory does not exist; neither case creates it before
  // the loop runs.
  const std::string reason = ": No such file or directory";
  const std::filesystem::path longPath = dir / std::string(60, 'd') / "suite" / "SUITE.STA";
  const std::string lead = "Unable to write ";
  // The cut line fills the row exactly: 16 for the lead, 3 dots, 16 of the 60 d's, 16 for
  // /suite/SUITE.STA and 27 for the reason make 78.
  const std::vector<Case> cases = {
      {dir / "g" / "S.STA", lead + (dir / "g" / "S.STA").string() + reason},
      // Cut from the left, keeping the file's name and the reason.
      {longPath, lead + "..." + std::string(16, 'd') + "/suite/SUITE.STA" + reason},
  };
  for (const Case& c : cases) {
    // A new machine for each case, so the noted lines and the program starts count from zero.
    StatusWatchingMachine machine;
    ui::Context run(machine, support::sampleSuiteState(), c.path, dir.path());
    ui::initialiseWorkingValues(run);
    forms::paintMainScreen(run);
    // Makes the missing directory at the second wait, when the message is already up, so the write
    // after x succeeds.
    machine.atSecondWait = [&] { std::filesystem::create_directories(c.path.parent_path()); };
    machine.pressScan(platform::scan::kF9).type("x");

    runMenuLoop(run);
    ASSERT_EQ(machine.statusLines.size(), 2u);
    std::string expected = c.expected;
    // The first case's length depends on where the temporary directory lies. The test stops here
    // if the text would not fit, before the resize could cut it unnoticed.
    ASSERT_LE(expected.size(), 78u);
    expected.resize(78, ' ');
    EXPECT_EQ(machine.statusLines[1], expected);
    // One start for two tries: when the state file cannot be written, the program must not be
    // started.
    ASSERT_EQ(machine.programStarts().size(), 1u);
    EXPECT_TRUE(state::readStateFile(c.path));
    EXPECT_TRUE(support::textAt(machine.screen(), 25, 1, std::string(78, ' ')));
  }
}

}  // namespace
}  // namespace vestrope::app
