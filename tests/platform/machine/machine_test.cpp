/*
 * Reads FakeMachine's scripted keys in two ways: waitChar throws KeyboardClosed when the script
 * runs out, while pollKey just finds nothing.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"

namespace vestrope::platform {
namespace {

TEST(Keyboard, AnExtendedKeyReadAsCharactersGivesZeroThenItsScanCode) {
  FakeMachine m;
  m.pressScan(scan::kF3).type("1");
  EXPECT_EQ(m.waitChar(), 0);
  EXPECT_EQ(m.waitChar(), scan::kF3);
  EXPECT_EQ(m.waitChar(), '1');
  EXPECT_THROW(m.waitChar(), KeyboardClosed);
}

TEST(Keyboard, PollingFindsNothingUntilADelayedKeyIsDue) {
  FakeMachine m;
  // The count includes the successful poll: two find nothing and the third gets the key.
  m.pressAfterPolls(3, Key::character(27));
  EXPECT_FALSE(m.pollKey());
  EXPECT_FALSE(m.pollKey());
  EXPECT_EQ(m.pollKey(), Key::character(27));
  EXPECT_FALSE(m.pollKey());
}

}  // namespace
}  // namespace vestrope::platform
