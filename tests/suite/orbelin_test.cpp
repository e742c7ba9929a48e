/*
 * Runs the menu of runOrbelin on a FakeMachine and checks its screen, tones and program starts.
 * Keys are queued before the call, which returns true once the other program was started and false
 * when the user quits. The state supplies the frame, colours and tone, and the path is handed on
 * as the only argument of the started program.
 */
#include "suite/orbelin.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"
#include "suite/quessal.h"
#include "support/screen_assert.h"
#include "ui/colours.h"

namespace vestrope::suite {
namespace {

using platform::FakeMachine;
using vestrope::support::rowText;

class OrbelinTest : public ::testing::Test {
 protected:
  // Looks up both halves of a role's colour in the state, so the expected attributes follow its
  // tables instead of being fixed numbers.
  std::uint8_t role(int r) const {
    return ui::attributeOf(state.colourFg[static_cast<std::size_t>(r)],
                           state.colourBg[static_cast<std::size_t>(r)]);
  }
  state::SuiteState state = defaultSuiteState();
  FakeMachine machine;
  // No file has to exist here; the tests look for the path only among the start arguments.
  std::filesystem::path path = "/somewhere/SUITE.STA";
};

TEST_F(OrbelinTest, ShowsItsMenuInTheSuitesFrameAndColoursAndStartsVestrope) {
  machine.type("v");
  EXPECT_TRUE(runOrbelin(machine, state, path));
  const platform::Screen& s = machine.screen();
  // Rows and columns count from 1. The corners are the first and last byte of frameChars, and the
  // frame leaves row 25 and column 80 free.
  EXPECT_EQ(s.characterAt(1, 1), 0xC9);
  EXPECT_EQ(s.characterAt(24, 79), 0xBC);
  EXPECT_EQ(s.attributeAt(1, 1), role(ui::roleFrameActive));
  EXPECT_NE(rowText(s, 7).find("V   MailMerge export"), std::string::npos);
  EXPECT_EQ(s.attributeAt(7, 24), role(ui::roleNormal));
  ASSERT_EQ(machine.programStarts().size(), 1u);
  EXPECT_EQ(machine.programStarts()[0].name, "vestrope");
  EXPECT_EQ(machine.programStarts()[0].arguments, std::vector<std::string>{path.string()});
}

TEST_F(OrbelinTest, QuitsOnQOrEscAndRefusesOtherKeysWithTheTone) {
  // The braces give all three keys the same type, which the list needs for its element type to be
  // deduced.
  for (std::uint8_t quit : {std::uint8_t{'Q'}, std::uint8_t{'q'}, platform::keys::kEsc}) {
    // A new machine for each key, so that tones and starts are counted from zero.
    FakeMachine m;
    // The letter and the function key are each refused with one tone before the last key quits.
    m.type("x").pressScan(platform::scan::kF1).press(platform::Key::character(quit));
    EXPECT_FALSE(runOrbelin(m, state, path));
    EXPECT_TRUE(m.programStarts().empty());
    ASSERT_EQ(m.tones().size(), 2u);
    EXPECT_EQ(m.tones()[0].frequency, 800);
    EXPECT_EQ(m.tones()[0].ticks, 2);
  }
}

TEST_F(OrbelinTest, TellsWhenVestropeCannotBeStartedAndLetsTheUserTryAgain) {
  // The first start fails and the second succeeds.
  machine.setStartResults({false, true});
  // The failure is told and a key awaited; that key is not taken as a choice.
  machine.type("VQV");
  EXPECT_TRUE(runOrbelin(machine, state, path));
  EXPECT_EQ(machine.programStarts().size(), 2u);
  EXPECT_EQ(machine.tones().size(), 1u);
  EXPECT_EQ(rowText(machine.screen(), 25, 2, 14), "Press V or Q.");
}

}  // namespace
}  // namespace vestrope::suite
