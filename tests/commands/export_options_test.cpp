/*
 * Types keys into toggleExportOptions and checks the option bits in ctx.exportOptions together
 * with their marks on the screen. The command ends on Enter or Esc. When the typed keys run out
 * while it waits, KeyboardClosed leaves the screen as it stood, and several tests use that to look
 * at the command while it is running.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/menu_loop.h"
#include "commands/settings_commands.h"
#include "support/main_screen_fixture.h"

namespace vestrope::commands {
namespace {

using support::textInAttribute;

// Entry k is the row of option k + 1, which is bit k. Row 20 is left out, so the rows cannot be
// computed from the option.
constexpr int kMarkRows[] = {15, 16, 17, 18, 19, 21, 22};

class ExportOptionsTest : public support::ProgramFixture {
 protected:
  // The command redraws frames and marks on a screen that is already there, so the main screen is
  // painted first.
  ExportOptionsTest() {
    ui::clearFrameInterior(ctx, 1, 1);
    forms::paintMainScreen(ctx);
  }

  // Runs F3 until it ends or the keys run out; true when it ended.
  bool runToggle() {
    try {
      toggleExportOptions(ctx);
      return true;
    } catch (const platform::KeyboardClosed&) {
      return false;
    }
  }

  // A set bit shows its digit highlighted. For 112 = 16 + 32 + 64 these are 5, 6 and 7. The 0 is
  // highlighted whatever the options are.
  void expectMarks(int options) {
    for (int k = 0; k < 7; ++k) {
      EXPECT_TRUE(textInAttribute(screen(), kMarkRows[k], 49, std::string(1, '1' + k),
                                  role((options >> k) & 1 ? ui::roleHighlight : ui::roleNormal)))
          << "option " << k + 1;
    }
    EXPECT_TRUE(textInAttribute(screen(), 14, 49, "0", role(ui::roleHighlight)));
  }
};

TEST_F(ExportOptionsTest, WhileRunningTheBoxHasTheFocusAndThePromptIsShown) {
  EXPECT_FALSE(runToggle());
  // The outer frame first in the inactive role, then the box over it.
  EXPECT_EQ(screen().attributeAt(1, 1), role(ui::roleFrameInactive));
  // The box shares its right and bottom edges with the outer frame, so the order of drawing
  // decides their colour. These cells lie on the outer frame alone and stay inactive; those on the
  // box must be active.
  EXPECT_EQ(screen().attributeAt(11, 79), role(ui::roleFrameInactive));
  EXPECT_EQ(screen().attributeAt(24, 1), role(ui::roleFrameInactive));
  EXPECT_EQ(screen().attributeAt(12, 41), role(ui::roleFrameActive));
  EXPECT_EQ(screen().characterAt(12, 79), 0xBB);
  EXPECT_EQ(screen().attributeAt(12, 79), role(ui::roleFrameActive));
  EXPECT_EQ(screen().characterAt(24, 41), 0xC8);
  EXPECT_EQ(screen().attributeAt(24, 79), role(ui::roleFrameActive));
  // The prompt is 48 characters long, and 15 blanks on each side make up the 78 columns.
  EXPECT_TRUE(textInAttribute(screen(), 25, 1,
                              std::string(15, ' ') +
                                  "Press 1-6 to Toggle EXPORT Option...Enter to END" +
                                  std::string(78 - 15 - 48, ' '),
                              role(ui::roleNormal)));
  // The contents stay.
  EXPECT_TRUE(textInAttribute(screen(), 13, 53, "EXPORT Options", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 19, "NAME.DAT      ", role(ui::roleTextField)));
  expectMarks(112);
}

TEST_F(ExportOptionsTest, DigitsFlipTheirOptionAndMarkAndEndingRestoresTheFrames) {
  support::ScreenImage painted(screen());
  // "7" although the prompt names 1-6; "3" twice restores it.
  machine.type("1733\r");
  EXPECT_TRUE(runToggle());
  // Option 1 goes on and option 7 goes off: 112 + 1 - 64 = 49.
  EXPECT_EQ(ctx.exportOptions, 112 ^ 1 ^ 64);
  expectMarks(112 ^ 1 ^ 64);

  // Pressing 1 and 7 again brings back the painted screen, frames included.
  machine.type("17\x1b");
  EXPECT_TRUE(runToggle());
  EXPECT_EQ(ctx.exportOptions, 112);
  // Row 25 is left out because only the frames and the contents are compared.
  EXPECT_TRUE(support::sameScreen(painted, screen(), 1, 24));
  EXPECT_TRUE(machine.tones().empty());
}

TEST_F(ExportOptionsTest, EscAndEnterBothKeepTheChanges) {
  // The second run starts from the first one's result, so the value at the end holds both changes:
  // 112 + 2 + 8 = 122.
  for (const char* keys : {"2\x1b", "4\r"}) {
    machine.type(keys);
    EXPECT_TRUE(runToggle()) << keys;
  }
  EXPECT_EQ(ctx.exportOptions, 112 | 2 | 8);
  expectMarks(112 | 2 | 8);
}

TEST_F(ExportOptionsTest, OtherKeysSoundOneToneEachAndChangeNothing) {
  // A run without keys gives the picture of the waiting command. Each key below must lead back to
  // that same picture.
  EXPECT_FALSE(runToggle());
  support::ScreenImage waiting(screen());
  struct Case {
    platform::Key key;
    std::size_t tones;
  };
  using platform::Key;
  // The 0 is among the refused keys although the box shows a 0 of its own.
  const Case cases[] = {
      {Key::character('0'), 1},
      {Key::character('8'), 1},
      {Key::character('9'), 1},
      {Key::character('a'), 1},
      {Key::character('Z'), 1},
      {Key::character(' '), 1},
      {Key::character('/'), 1},
      {Key::character(platform::keys::kTab), 1},
      // An extended key is two characters, a 0 and the scan code: two
      // tones, also when the scan code is a digit's code (Alt-N, Alt-M).
      {Key::scan(platform::scan::kF1), 2},
      {Key::scan(platform::scan::kUp), 2},
      {Key::scan(49), 2},
      {Key::scan(50), 2},
  };
  for (const Case& c : cases) {
    machine.clearTones();
    machine.press(c.key);
    EXPECT_FALSE(runToggle());
    EXPECT_EQ(machine.tones().size(), c.tones) << int(c.key.code);
    EXPECT_EQ(ctx.exportOptions, 112) << int(c.key.code);
    EXPECT_TRUE(support::sameScreen(waiting, screen())) << int(c.key.code);
  }
}

TEST_F(ExportOptionsTest, FromTheMenuF3ReturnsToTheLoopWithItsLabelUnmarked) {
  machine.pressScan(platform::scan::kF3).type("15\r");
  // The menu loop goes back to waiting after F3, so running out of keys is the expected way out
  // here.
  try {
    app::runMenuLoop(ctx);
  } catch (const platform::KeyboardClosed&) {
  }
  EXPECT_EQ(machine.keysLeft(), 0u);
  EXPECT_TRUE(machine.tones().empty());
  EXPECT_TRUE(textInAttribute(screen(), 17, 8, "F3", role(ui::roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 25, 1, std::string(78, ' '), role(ui::roleNormal)));
  EXPECT_EQ(screen().attributeAt(1, 1), role(ui::roleFrameActive));
  EXPECT_EQ(screen().attributeAt(12, 41), role(ui::roleFrameInactive));
  // Keys 1 and 5 flip bits 0 and 4: 112 + 1 - 16 = 97.
  expectMarks(112 ^ 1 ^ 16);
}

}  // namespace
}  // namespace vestrope::commands
