#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/check_options.h"
#include "cli/export_command.h"
#include "tool/option_docs.h"

namespace vestrope {
namespace {

using ::testing::IsEmpty;

// Every option of the table is in the man page and the completion, with
// the table's letter, range and words, and neither tells of another.
TEST(OptionsDocumented, VestropeExport) {
  EXPECT_THAT(testing::programDocFaults("vestrope-export", cli::exportOptions().infos()),
              IsEmpty());
}

TEST(OptionsDocumented, VestropeCheck) {
  EXPECT_THAT(testing::programDocFaults("vestrope-check", cli::checkOptions().infos()), IsEmpty());
}

}  // namespace
}  // namespace vestrope
