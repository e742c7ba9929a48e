#include "platform/printing/queue_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestrope::printing {
namespace {

// A raw queue lists every format the scheduler knows, PDF among them, so
// its make and model decides; otherwise the formats do.
TEST(QueueFormats, ARawQueueIsTheSchedulersRawPrinterOrTakesRawButNotPdf) {
  const std::vector<std::string> everything = {"application/octet-stream", "application/pdf",
                                               "application/vnd.cups-raw", "text/plain"};
  const std::vector<std::string> rawOnly = {"application/octet-stream", "application/vnd.cups-raw"};
  const std::vector<std::string> driverless = {"application/pdf", "image/pwg-raster", "image/urf"};
  struct Case {
    const char* makeAndModel;
    const std::vector<std::string>& formats;
    bool raw;
  };
  const Case cases[] = {
      {"Local Raw Printer", everything, true},
      {"Test Office Printer", everything, false},
      {"Some Dot Matrix", rawOnly, true},
      {"Office Laser - IPP Everywhere", driverless, false},
      {"", {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isRawQueue(c.makeAndModel, c.formats), c.raw) << c.makeAndModel;
}

}  // namespace
}  // namespace vestrope::printing
