#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "state/suite_state.h"

namespace vestrope::state {

// States in failure messages as the file would hold them.
inline void PrintTo(const SuiteState& state, std::ostream* out) { *out << serializeState(state); }

}  // namespace vestrope::state

namespace vestrope {

// The state a read gave; none after a fault.
inline std::optional<state::SuiteState> stateOf(platform::Result<state::SuiteState> read) {
  if (!read) return std::nullopt;
  return std::move(read).value();
}

}  // namespace vestrope

namespace vestrope::support {

// A complete, valid state as the suite hands it over: the colours, frame
// characters, printer parameters and file names of a usual installation.
// Role 1 is 0x17, role 6 0x1E, role 8 0x4F, role 9 0x2F, role 10 0x13,
// role 11 0x1B; frame characters are the double-line glyphs; set-up 1,
// width 80, length 66; file names blank-padded to their field widths.
state::SuiteState sampleSuiteState();

// The complete, valid state of the hand-over contract, as other programs
// of the suite write it: sampleSuiteState() as its file holds it, with a
// "devices" member (tests/state/sample_state_test.cpp keeps the two one).
inline constexpr std::string_view kExampleState = R"({
  "format": "tarrowmere-suite-state",
  "version": 1,
  "toneFrequency": 800,
  "toneDuration": 2,
  "reservedValue": 0,
  "frameChars": "╔═╗║║╚═╝",
  "colourFg": [7, 7, 15, 14, 14, 7, 14, 7, 15, 15, 3, 11],
  "colourBg": [0, 1, 1, 1, 1, 1, 1, 1, 4, 2, 1, 1],
  "printerParams": ["\u0001\u0000PB", "\u001b@", "", "\r\n", "\f", "      "],
  "fileNames": ["LPT1:", "PRINTER.TBL", "NAME.DAT      ", "ADDRESS.DAT   ",
                "MISC.DAT      ", "", "", "INDEX.DAT     ", "", "SELECT.WRK    ",
                "", "MAILMRG.TXT   "],
  "reservedList": [],
  "devices": {"LPT1:": "cups:", "LPT2:": "/dev/lp0",
              "COM1:": "/dev/ttyS0", "COM2:": "/dev/ttyS1"}
}
)";

}  // namespace vestrope::support
