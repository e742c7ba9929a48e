#pragma once

#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "state/suite_state.h"

namespace vestrope::suite {

// The state file quessal keeps in the current directory when it is named none.
inline constexpr const char* kDefaultStateFile = "SUITE.STA";

// The suite's initial settings: double-line frames, light text on blue
// with the input fields on red and green, an 800 Hz error tone of two
// ticks, the printer on LPT1: and the usual data file names.
SuiteState defaultSuiteState();
// The "devices" member a new state hands on: the four ports, in the order
// LPT1:, LPT2:, COM1:, COM2:, each where `devices` sends it.
JsonText devicesMember(const platform::DeviceMap& devices);

struct Outcome {
  int exitStatus = 0;
  // One line for standard error when exitStatus is not 0.
  std::string message;
};

// Makes `path` hold a state the suite can run on: the default state when
// there is no file, the default tone for a state whose toneFrequency is
// 0, and any other valid state left exactly as it is. A file that is not
// a valid state is left untouched and reported.
Outcome prepareSuiteState(const std::filesystem::path& path);

// quessal's work on a machine: prepares the state and starts ORBELIN on it.
Outcome runQuessal(platform::Machine& machine, const std::filesystem::path& path);

int quessalMain(int argc, char** argv);

}  // namespace vestrope::suite
