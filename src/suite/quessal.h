#pragma once

#include <filesystem>
#include <string>

#include "platform/machine/machine.h"
#include "platform/terminal/program_entry.h"
#include "state/suite_state.h"

namespace vestrope::suite {

// The state file quessal keeps in the current directory when it is named none.
inline constexpr const char* kDefaultStateFile = "SUITE.STA";

// The suite's initial settings: double-line frames, light text on blue
// with the input fields on red and green, an 800 Hz error tone of two
// ticks, the printer on LPT1: and the usual data file names.
state::SuiteState defaultSuiteState();
// The "devices" member a new state hands on: the four ports, in the order
// LPT1:, LPT2:, COM1:, COM2:, each where `devices` sends it.
state::JsonText devicesMember(const platform::DeviceMap& devices);

// Makes `path` hold a state the suite can run on: the default state when
// there is no file, the default tone for a state whose toneFrequency is
// 0, and any other valid state left exactly as it is. A file that is not
// a valid state is left untouched and reported.
platform::ProgramEnd prepareSuiteState(const std::filesystem::path& path);

// quessal's work on a machine: prepares the state and starts ORBELIN on it.
platform::ProgramEnd runQuessal(platform::Machine& machine, const std::filesystem::path& path);

// quessal as the entry runs it. Without a terminal the state is still
// prepared, and the line says where it is kept.
class QuessalProgram : public platform::TerminalProgram {
 public:
  platform::ProgramHelp help() const override;
  std::optional<platform::ProgramEnd> readCommandLine(int argc, char** argv) override;
  platform::ProgramEnd run(platform::Machine& machine) override;
  platform::ProgramEnd stopped(const platform::StopReason& reason) override;

 private:
  std::filesystem::path path_;
};

}  // namespace vestrope::suite
