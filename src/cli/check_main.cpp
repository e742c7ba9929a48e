// vestrope-check: what a user of a damaged database needs to know before
// an export.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "cli/check.h"
#include "cli/export_command.h"
#include "cli/output_file.h"
#include "platform/os/command_line.h"
#include "platform/os/program_options.h"
#include "platform/os/standard_streams.h"

namespace {

constexpr const char* kUsage =
    "Usage: vestrope-check [--json] [-d DIR | STATEFILE]\n"
    "Try 'vestrope-check --help' for more information.\n";

constexpr const char* kHelp =
    "Usage: vestrope-check [--json] [-d DIR | STATEFILE]\n"
    "Check the database files as vestrope's F4 would read them.\n"
    "\n"
    "  -d, --database DIR  the database in DIR (default: .)\n"
    "      --json          the report in JSON\n"
    "  -h, --help          this help\n"
    "  -V, --version       the version\n"
    "\n"
    "Exit status: 0 F4 would export without a message, 1 it would stop at one,\n"
    "2 a usage error.\n";

int usage(const std::string& reason) {
  std::cerr << "vestrope-check: " << reason << '\n' << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!vestrope::platform::fillClosedStandardStreams()) {
    std::fputs("vestrope-check: /dev/null cannot be opened\n", stderr);
    return 1;
  }
  vestrope::cli::installSignalHandlers();
  enum { optDatabase, optJson, optHelp, optVersion };
  static constexpr vestrope::platform::OptionSpec kSpecs[] = {
      {"database", 'd', true, optDatabase},
      {"json", 0, false, optJson},
      {"help", 'h', false, optHelp},
      {"version", 'V', false, optVersion},
  };
  const vestrope::platform::CommandLine given =
      vestrope::platform::readCommandLine(kSpecs, argc, argv);
  std::optional<std::string> directory;
  bool json = false;
  for (const vestrope::platform::GivenOption& option : given.options) {
    switch (option.id) {
      case optDatabase:
        directory = option.value;
        break;
      case optJson:
        json = true;
        break;
      case optHelp:
        std::cout << kHelp;
        return vestrope::platform::flushedStatus(std::cout);
      case optVersion:
        std::cout << vestrope::platform::versionText("vestrope-check");
        return std::cout.flush() ? 0 : 1;
    }
  }
  if (!given.fault.empty()) return usage(given.fault);
  if (given.operands.size() > 1) return usage("only one STATEFILE may be given");
  const bool haveState = given.operands.size() == 1;
  if (haveState && directory) return usage("give either -d or a STATEFILE, not both");

  std::optional<vestrope::cli::DatabaseSource> source;
  if (haveState) {
    std::string error;
    source = vestrope::cli::DatabaseSource::fromState(given.operands.front(), error);
    if (!source) {
      std::cerr << "vestrope-check: " << error << '\n';
      return 1;
    }
  } else {
    source = vestrope::cli::DatabaseSource::inDirectory(directory.value_or("."));
  }
  const vestrope::cli::CheckReport report = vestrope::cli::checkDatabase(*source);
  if (json) {
    std::cout << report.json << '\n';
  } else {
    for (const std::string& line : report.lines) std::cout << line << '\n';
    std::cout << (report.stops ? "F4 would stop at a message\n"
                               : "F4 would export without a message\n");
  }
  return vestrope::platform::flushedStatus(std::cout, report.stops ? 1 : 0);
}
