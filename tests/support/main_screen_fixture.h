#pragma once

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"
#include "support/sample_state.h"
#include "support/screen_assert.h"
#include "ui/colours.h"
#include "ui/context.h"
#include "ui/screen_drawing.h"

namespace vestrope::support {

// The program on the in-memory machine with the sample state and the
// working values of a fresh start.
class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture() : ctx(machine, sampleSuiteState()) { ui::initialiseWorkingValues(ctx); }

  std::uint8_t role(int r) const { return ui::roleAttribute(ctx, r); }
  const platform::Screen& screen() const { return machine.screen(); }

  platform::FakeMachine machine;
  ui::Context ctx;
};

}  // namespace vestrope::support
