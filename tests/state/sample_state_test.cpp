#include "support/sample_state.h"

#include <gtest/gtest.h>

#include <string>

namespace vestrope::state {
namespace {

// The tests' two forms of the sample state must not drift apart: the
// example file is the state in memory plus the devices member it names.
TEST(SampleState, TheExampleFileHoldsTheSampleState) {
  platform::Result<SuiteState> read = parseState(std::string(support::kExampleState));
  ASSERT_TRUE(read) << read.fault().reason;
  SuiteState parsed = *read;
  SuiteState sample = support::sampleSuiteState();
  EXPECT_EQ(parsed.devices, sample.devices);
  parsed.otherMembers.erase("devices");
  EXPECT_EQ(parsed, sample);
}

}  // namespace
}  // namespace vestrope::state
