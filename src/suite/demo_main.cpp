// vestrope-demo DIRECTORY: puts the demo database into DIRECTORY (made
// when missing) unless database files are already there, the suite's
// default state SUITE.STA unless one is there, the printer set-up table
// PRINTER.TBL and the file LPT1.OUT that the demo's printer writes into,
// each only when missing; then says where the demo suite is, and the
// command that starts vestrope on it from any directory.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "commands/setup_table_writer.h"
#include "platform/os/program_options.h"
#include "platform/os/standard_streams.h"
#include "platform/terminal/program_start.h"
#include "suite/demo/demo_database.h"
#include "suite/quessal.h"

namespace {

constexpr const char* kProgram = "vestrope-demo";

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
  vestrope::state::SuiteState state = vestrope::suite::defaultSuiteState();
  state.devices["LPT1:"] = kPrinterFile;
  state.otherMembers.set("devices", vestrope::suite::devicesMember(state.devices));
  vestrope::platform::Status written = vestrope::state::writeStateFile(path, state);
  if (!written) {
    std::cerr << kProgram << ": " << path.string() << ": " << written.fault().reason << "\n";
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
  std::cerr << kProgram << ": " << path.string() << ": " << std::strerror(errno) << "\n";
  return 1;
}

// Two printer set-ups: 1 for 80 columns by 66 lines, 2 for 132 by 88.
int withSetupTable(const char* directory, int status) {
  if (status != 0) return status;
  namespace fs = std::filesystem;
  fs::path path = fs::path(directory) / "PRINTER.TBL";
  std::error_code ec;
  if (fs::exists(path, ec)) return 0;
  vestrope::commands::SetupRecord normal;
  normal.start1 = "\x1b@";
  normal.lineEnd = "\r\n";
  normal.newPage = "\f";
  vestrope::commands::SetupRecord wide = normal;
  wide.printerByte = 1;
  wide.width = 132;
  wide.length = 88;
  wide.start2 = "\x0f";
  if (!vestrope::commands::SetupTableWriter().setup(1, normal).setup(2, wide).write(path)) {
    std::cerr << kProgram << ": " << path.string() << ": cannot be written\n";
    return 1;
  }
  return 0;
}

int createDemo(const char* directory) {
  using vestrope::demo::DemoResult;
  const vestrope::platform::Result<vestrope::demo::DemoOutcome> made =
      vestrope::demo::createDemoDatabase(directory);
  if (!made) {
    std::cerr << kProgram << ": " << made.fault().reason << "\n";
    return 1;
  }
  switch (made->result) {
    case DemoResult::created:
      std::cout << kProgram << ": " << made->message << "\n";
      return 0;
    case DemoResult::alreadyThere:
      return 0;
    case DemoResult::someFilesThere:
      std::cerr << kProgram << ": " << made->message << "\n";
      return 0;
  }
  return 1;
}

// A word the shell takes as it is: quoted when it holds anything but the
// characters of ordinary paths.
std::string shellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-:@%,=";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How vestrope is started from any directory: by its name when the one
// on PATH is the one built beside this program, otherwise by the path of
// the one beside it (a build tree's, or one that an installed copy on
// PATH would hide).
std::string vestropeCommand() {
  namespace fs = std::filesystem;
  const fs::path own = vestrope::platform::ownDirectory();
  std::error_code ec;
  const fs::path beside = own / "vestrope";
  if (own.empty() || !fs::is_regular_file(beside, ec)) return "vestrope";
  const char* searchPath = std::getenv("PATH");
  const std::optional<fs::path> onPath = vestrope::platform::findProgram(
      "vestrope", vestrope::platform::programDirectories({}, searchPath ? searchPath : "", {}));
  if (onPath && fs::equivalent(*onPath, beside, ec)) return "vestrope";
  return shellWord(beside.string());
}

vestrope::platform::ProgramHelp demoHelp() {
  vestrope::platform::ProgramHelp help;
  help.name = kProgram;
  help.operands = "DIRECTORY";
  help.description =
      "Make a demo suite in DIRECTORY (made when missing): a small demo\n"
      "database, the suite's default state SUITE.STA, the printer set-up table\n"
      "PRINTER.TBL and LPT1.OUT, the file the demo's printer LPT1: writes into.\n"
      "Files already there are never overwritten. Then say where the suite is\n"
      "and how to start vestrope on it.\n";
  help.exitStatus =
      "Exit status: 0 the demo suite is there, 1 a file could not be written,\n"
      "2 a usage error.\n";
  help.minOperands = 1;
  return help;
}

}  // namespace

int main(int argc, char** argv) {
  if (!vestrope::platform::fillClosedStandardStreams()) {
    std::cerr << kProgram << ": /dev/null cannot be opened\n";
    return 1;
  }
  using vestrope::platform::CommonOptions;
  CommonOptions options = vestrope::platform::readCommonOptions(demoHelp(), argc, argv);
  switch (options.action) {
    case CommonOptions::Action::help:
    case CommonOptions::Action::version:
      std::cout << options.text;
      return std::cout.flush() ? 0 : 1;
    case CommonOptions::Action::usageError:
      std::cerr << options.text;
      return vestrope::platform::kUsageErrorStatus;
    case CommonOptions::Action::run:
      break;
  }
  namespace fs = std::filesystem;
  const std::string& directory = options.operands.front();
  const char* where = directory.c_str();
  int status = withPrinterFile(where, withSetupTable(where, withState(where, createDemo(where))));
  if (status != 0) return status;
  std::error_code ec;
  fs::path suite = fs::absolute(directory, ec).lexically_normal();
  if (ec) suite = directory;
  std::cout << kProgram << ": the demo suite is in " << suite.string()
            << "; start it with: " << vestropeCommand() << " "
            << shellWord((suite / vestrope::suite::kDefaultStateFile).string()) << "\n";
  return 0;
}
