#include "platform/printing/print_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestrope::printing {
namespace {

// job-state values as IPP numbers them.
constexpr int kPending = 3, kHeld = 4, kProcessing = 5, kStopped = 6, kCanceled = 7, kAborted = 8,
              kCompleted = 9;

// A job fails once the scheduler ended it or its printer refused the
// document (even one marked completed, as a driverless queue marks a
// refused one); one still on its way never does.
TEST(JobFault, OnlyAnEndedJobOrARefusedDocumentFails) {
  using Reasons = std::vector<std::string>;
  struct Case {
    int state;
    Reasons reasons;
    bool fails;
  };
  const Case cases[] = {
      {kPending, {"none"}, false},
      {kHeld, {"job-incoming"}, false},
      {kProcessing, {"job-printing"}, false},
      {kStopped, {"printer-stopped"}, false},
      {kCompleted, {"job-completed-successfully"}, false},
      {kCanceled, {"processing-to-stop-point"}, true},
      {kAborted, {"processing-to-stop-point"}, true},
      {kCompleted, {"job-completed-with-errors", "document-format-error"}, true},
      {kProcessing, {"document-unprintable-error"}, true},
      {kCompleted, {"document-format-not-supported"}, true},
      {kCompleted, {"unsupported-document-format"}, true},
      // Only the whole keyword counts.
      {kProcessing, {"document-format-error-report"}, false},
      {0, {}, false},
  };
  for (const Case& c : cases) {
    std::string shown = c.reasons.empty() ? "" : c.reasons.back();
    EXPECT_EQ(!jobFault(c.state, c.reasons).empty(), c.fails) << c.state << " " << shown;
  }
  EXPECT_NE(jobFault(kCanceled, {}), jobFault(kAborted, {}));
}

}  // namespace
}  // namespace vestrope::printing
