// vestrope-check: what a user of a damaged database needs to know before
// an export.

#include <optional>
#include <ostream>
#include <string>

#include "cli/check.h"
#include "cli/check_options.h"
#include "platform/os/standard_streams.h"
#include "tool/program.h"

namespace {

using vestrope::cli::CheckRequest;

// A source that cannot be opened and a report that stops both end with 1. The first writes its
// reason to `err` and nothing to `out`; the second still writes its full report to `out`.
int runCheck(const CheckRequest& request, std::ostream& out, std::ostream& err) {
  vestrope::platform::Result<vestrope::tool::DatabaseSource> source =
      vestrope::tool::openSource(request.statePath, request.directory);
  if (!source) {
    err << "vestrope-check: " << source.fault().reason << '\n';
    return 1;
  }
  const vestrope::cli::CheckReport report = vestrope::cli::checkDatabase(*source);
  // The JSON document comes without its final newline, so one is added here. The closing F4
  // sentence belongs to the plain lines alone.
  if (request.json) {
    out << report.json << '\n';
  } else {
    for (const std::string& line : report.lines) out << line << '\n';
    out << (report.stops ? "F4 would stop at a message\n" : "F4 would export without a message\n");
  }
  return vestrope::platform::flushedStatus(out, report.stops ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  return vestrope::tool::programMain(vestrope::cli::checkOptions(), argc, argv, runCheck);
}
