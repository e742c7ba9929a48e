// vestrope-check: what a user of a damaged database needs to know before
// an export.

#include <getopt.h>

#include <iostream>
#include <optional>
#include <string>

#include "cli/check.h"
#include "cli/output_file.h"
#include "platform/program_options.h"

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
  vestrope::cli::installSignalHandlers();
  static const option kLong[] = {{"database", required_argument, nullptr, 'd'},
                                 {"json", no_argument, nullptr, 'j'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, 'V'},
                                 {nullptr, 0, nullptr, 0}};
  opterr = 0;
  std::optional<std::string> directory;
  bool json = false;
  int c;
  while ((c = getopt_long(argc, argv, ":d:hV", kLong, nullptr)) != -1) {
    switch (c) {
      case 'd':
        directory = optarg;
        break;
      case 'j':
        json = true;
        break;
      case 'h':
        std::cout << kHelp;
        return std::cout.flush() ? 0 : 1;
      case 'V':
        std::cout << vestrope::platform::versionText("vestrope-check");
        return std::cout.flush() ? 0 : 1;
      case ':':
        return usage("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default:
        return usage("unknown option '" +
                     (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                  : std::string(argv[optind - 1])) +
                     "'");
    }
  }
  if (optind < argc - 1) return usage("only one STATEFILE may be given");
  if (optind == argc - 1 && directory) return usage("give either -d or a STATEFILE, not both");

  std::optional<vestrope::cli::DatabaseSource> source;
  if (optind == argc - 1) {
    std::string error;
    source = vestrope::cli::DatabaseSource::fromState(argv[optind], error);
    if (!source) {
      std::cerr << "vestrope-check: " << error << '\n';
      return 1;
    }
  } else {
    source = vestrope::cli::DatabaseSource::inDirectory(directory.value_or("."));
  }
  const vestrope::cli::CheckReport report = vestrope::cli::checkDatabase(*source);
  if (json) {
    std::cout << report.json.dump(2) << '\n';
  } else {
    for (const std::string& line : report.lines) std::cout << line << '\n';
    std::cout << (report.stops ? "F4 would stop at a message\n"
                               : "F4 would export without a message\n");
  }
  if (!std::cout.flush()) return 1;
  return report.stops ? 1 : 0;
}
