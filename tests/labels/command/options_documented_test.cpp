#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "labels/command/labels_command.h"
#include "tool/option_docs.h"

namespace vestrope {
namespace {

using ::testing::IsEmpty;

// Every option of the table is in the man page and the completion, with
// the table's letter, range and words, and neither tells of another.
TEST(OptionsDocumented, VestropeLabels) {
  EXPECT_THAT(testing::programDocFaults("vestrope-labels", labelcommand::labelsOptions().infos()),
              IsEmpty());
}

}  // namespace
}  // namespace vestrope
