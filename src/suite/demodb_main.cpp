// vestrope-demodb DIRECTORY: puts the demo database into DIRECTORY unless
// database files are already there, and the suite's default state
// SUITE.STA unless one is there.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "suite/quessal.h"
#include "support/demo_database.h"
#include "support/setup_table_builder.h"

namespace {

// The default state, with the printer port LPT1: sent into the file
// LPT1.OUT of the demo suite, so that a listing to the printer can be seen.
int withState(const char* directory, int status) {
  if (status != 0) return status;
  namespace fs = std::filesystem;
  fs::path dir = fs::absolute(directory);
  fs::path path = dir / vestrope::suite::kDefaultStateFile;
  std::error_code ec;
  if (fs::exists(path, ec)) return 0;
  vestrope::SuiteState state = vestrope::suite::defaultSuiteState();
  std::string printer = (dir / "LPT1.OUT").string();
  // A port is never created by the program, so the printer is put in place here.
  if (!fs::exists(printer, ec)) std::ofstream(printer, std::ios::binary);
  state.devices["LPT1:"] = printer;
  state.otherMembers["devices"]["LPT1:"] = printer;
  std::string fault;
  if (!vestrope::writeStateFile(path, state, &fault)) {
    std::cerr << "vestrope-demodb: " << path.string() << ": " << fault << "\n";
    return 1;
  }
  return 0;
}

// Two printer set-ups: 1 for 80 columns by 66 lines, 2 for 132 by 88.
int withSetupTable(const char* directory, int status) {
  if (status != 0) return status;
  namespace fs = std::filesystem;
  fs::path path = fs::path(directory) / "PRINTER.TBL";
  std::error_code ec;
  if (fs::exists(path, ec)) return 0;
  vestrope::testing::SetupRecord normal;
  normal.start1 = "\x1b@";
  normal.lineEnd = "\r\n";
  normal.newPage = "\f";
  vestrope::testing::SetupRecord wide = normal;
  wide.printerByte = 1;
  wide.width = 132;
  wide.length = 88;
  wide.start2 = "\x0f";
  vestrope::testing::SetupTableBuilder().setup(1, normal).setup(2, wide).write(path);
  return 0;
}

int createDemo(const char* directory) {
  using vestrope::testdb::DemoResult;
  std::string message;
  DemoResult result = vestrope::testdb::createDemoDatabase(directory, message);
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
  return withSetupTable(argv[1], withState(argv[1], createDemo(argv[1])));
}
