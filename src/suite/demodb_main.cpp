// vestrope-demodb DIRECTORY: puts the demo database into DIRECTORY unless
// database files are already there, the suite's default state SUITE.STA
// unless one is there, the printer set-up table PRINTER.TBL and the file
// LPT1.OUT that the demo's printer writes into, each only when missing.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "db/demo_database.h"
#include "settings/setup_table_writer.h"
#include "suite/quessal.h"

namespace {

// Where the demo's printer port LPT1: prints, so that a listing to the
// printer can be seen. Relative: it lies beside the state file, wherever
// the demo suite is copied or moved.
constexpr const char* kPrinterFile = "LPT1.OUT";

// The default state, with LPT1: sent into the printer file.
int withState(const char* directory, int status) {
  if (status != 0) return status;
  namespace fs = std::filesystem;
  fs::path path = fs::path(directory) / vestrope::suite::kDefaultStateFile;
  std::error_code ec;
  if (fs::exists(path, ec)) return 0;
  vestrope::SuiteState state = vestrope::suite::defaultSuiteState();
  state.devices["LPT1:"] = kPrinterFile;
  state.otherMembers.set("devices", vestrope::suite::devicesMember(state.devices));
  vestrope::platform::Status written = vestrope::writeStateFile(path, state);
  if (!written) {
    std::cerr << "vestrope-demodb: " << path.string() << ": " << written.fault().reason << "\n";
    return 1;
  }
  return 0;
}

// A port is never created by the program: the printer is put in place
// here, and one that is there keeps what was printed into it.
int withPrinterFile(const char* directory, int status) {
  if (status != 0) return status;
  std::filesystem::path path = std::filesystem::path(directory) / kPrinterFile;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  if (errno == EEXIST) return 0;
  std::cerr << "vestrope-demodb: " << path.string() << ": " << std::strerror(errno) << "\n";
  return 1;
}

// Two printer set-ups: 1 for 80 columns by 66 lines, 2 for 132 by 88.
int withSetupTable(const char* directory, int status) {
  if (status != 0) return status;
  namespace fs = std::filesystem;
  fs::path path = fs::path(directory) / "PRINTER.TBL";
  std::error_code ec;
  if (fs::exists(path, ec)) return 0;
  vestrope::SetupRecord normal;
  normal.start1 = "\x1b@";
  normal.lineEnd = "\r\n";
  normal.newPage = "\f";
  vestrope::SetupRecord wide = normal;
  wide.printerByte = 1;
  wide.width = 132;
  wide.length = 88;
  wide.start2 = "\x0f";
  if (!vestrope::SetupTableWriter().setup(1, normal).setup(2, wide).write(path)) {
    std::cerr << "vestrope-demodb: " << path.string() << ": cannot be written\n";
    return 1;
  }
  return 0;
}

int createDemo(const char* directory) {
  using vestrope::dbwrite::DemoResult;
  std::string message;
  DemoResult result = vestrope::dbwrite::createDemoDatabase(directory, message);
  switch (result) {
    case DemoResult::created:
      std::cout << "vestrope-demodb: " << message << "\n";
      return 0;
    case DemoResult::alreadyThere:
      return 0;
    case DemoResult::someFilesThere:
      std::cerr << "vestrope-demodb: " << message << "\n";
      return 0;
    case DemoResult::failed:
      std::cerr << "vestrope-demodb: " << message << "\n";
      return 1;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vestrope-demodb DIRECTORY\n";
    return 2;
  }
  return withPrinterFile(argv[1], withSetupTable(argv[1], withState(argv[1], createDemo(argv[1]))));
}
