/*
 * Builds the suite's default state, sees that a valid state file is in place and then starts
 * ORBELIN on it. The command line only settles the path; the run prepares the file first and goes
 * on to ORBELIN only when that gave exit status 0. The same preparation is done when the terminal
 * cannot be used, so the file is put right either way.
 */
#include "suite/quessal.h"

#include <sys/stat.h>

#include <cerrno>

namespace vestrope::suite {

namespace {

constexpr std::int16_t kToneFrequency = 800;
constexpr std::int16_t kToneDuration = 2;

std::string where(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return state::displayName(ec ? path : absolute);
}

}  // namespace

// Lists the same four ports in a fixed order whatever the map holds: a port missing from the map
// gets an empty text, and an entry for another port is left out. A map with only LPT1: in it still
// gives four pairs.
state::JsonText devicesMember(const platform::DeviceMap& devices) {
  std::vector<std::pair<std::string, std::string>> ports;
  for (const char* port : {"LPT1:", "LPT2:", "COM1:", "COM2:"}) {
    auto it = devices.find(port);
    ports.emplace_back(port, it != devices.end() ? it->second : std::string());
  }
  return state::JsonText::objectOfTexts(ports);
}

state::SuiteState defaultSuiteState() {
  state::SuiteState s;
  s.toneFrequency = kToneFrequency;
  s.toneDuration = kToneDuration;
  s.reservedValue = 0;
  // Code page 437's double-line frame.
  s.frameChars = "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC";
  s.colourFg = {7, 7, 15, 14, 14, 7, 14, 7, 15, 15, 3, 11};
  s.colourBg = {0, 1, 1, 1, 1, 1, 1, 1, 4, 2, 1, 1};
  // Set-up 1, printer byte 0, 80 columns by 66 lines.
  s.printerParams = {std::string("\x01\x00PB", 4), "\x1B@", "", "\r\n", "\f", "      "};
  // The list keeps this order, and the .DAT, .WRK and .TXT names are padded to 14 characters:
  // NAME.DAT has 8 and gets six spaces.
  for (const char* name :
       {"LPT1:", "PRINTER.TBL", "NAME.DAT      ", "ADDRESS.DAT   ", "MISC.DAT      ", "", "",
        "INDEX.DAT     ", "", "SELECT.WRK    ", "", "MAILMRG.TXT   "}) {
    s.fileNames.push_back(state::FixedText::of(name));
  }
  s.reservedList = state::JsonText::emptyList();
  s.devices = platform::defaultDevices();
  // Made from s.devices once that is set, so that the two agree; code that changes devices
  // afterwards must set this member again.
  s.otherMembers.set("devices", devicesMember(s.devices));
  return s;
}

platform::ProgramEnd prepareSuiteState(const std::filesystem::path& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as present and no new state is written
  // through it. Only ENOENT leads to a new file; another error, such as EACCES, goes on to the
  // read below, whose failure ends with status 2.
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
    platform::Status written = state::writeStateFile(path, defaultSuiteState());
    if (written) return {};
    return {1, "quessal: " + state::displayName(path) + ": " + written.fault().reason};
  }
  platform::Result<state::SuiteState> read = state::readStateFile(path);
  if (!read) return {2, "quessal: " + state::displayName(path) + ": " + read.fault().reason};
  if (read->toneFrequency != 0) return {};
  // Both values are replaced together: frequency 0 with duration 5 becomes 800 and 2. The rest of
  // the state is written back as it was read.
  read->toneFrequency = kToneFrequency;
  read->toneDuration = kToneDuration;
  platform::Status written = state::writeStateFile(path, *read);
  if (written) return {};
  return {1, "quessal: " + state::displayName(path) + ": " + written.fault().reason};
}

platform::ProgramEnd runQuessal(platform::Machine& machine, const std::filesystem::path& path) {
  platform::ProgramEnd prepared = prepareSuiteState(path);
  if (prepared.exitStatus != 0) return prepared;
  if (machine.startProgram("ORBELIN", {path.string()})) return {};
  return {1, "quessal: ORBELIN cannot be started; the suite state is kept in " + where(path)};
}

platform::ProgramHelp QuessalProgram::help() const {
  platform::ProgramHelp help;
  help.name = "quessal";
  help.operands = "[STATEFILE]";
  help.description =
      "Start the Tarrowmere suite with its settings: write the suite's default\n"
      "state into STATEFILE (SUITE.STA when none is named) unless a valid state\n"
      "is there, give a state whose tone frequency is 0 the default tone, and\n"
      "start ORBELIN on it. An invalid state file is left untouched.\n";
  help.exitStatus =
      "Exit status: that of ORBELIN once started; 0 after --help or --version;\n"
      "1 the state could not be written or ORBELIN could not be started;\n"
      "2 a usage error, or STATEFILE is not a valid state.\n";
  return help;
}

std::optional<platform::ProgramEnd> QuessalProgram::readCommandLine(int argc, char** argv) {
  if (argc > 2) return platform::ProgramEnd{2, "quessal: usage: quessal [STATEFILE]"};
  path_ = argc == 2 ? argv[1] : kDefaultStateFile;
  return std::nullopt;
}

platform::ProgramEnd QuessalProgram::run(platform::Machine& machine) {
  return runQuessal(machine, path_);
}

platform::ProgramEnd QuessalProgram::stopped(const platform::StopReason& reason) {
  // The state needs no terminal: it is put right all the same.
  if (reason.stop == platform::RunStop::terminalUnusable ||
      reason.stop == platform::RunStop::noTerminal) {
    // A failed preparation is reported in place of the stop reason, with its own status of 1 or 2.
    platform::ProgramEnd prepared = prepareSuiteState(path_);
    if (prepared.exitStatus != 0) return prepared;
  }
  return {1, "quessal: " + reason.words + "; the suite state is kept in " + where(path_)};
}

}  // namespace vestrope::suite
