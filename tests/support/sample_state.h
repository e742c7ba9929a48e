#pragma once

#include "state/suite_state.h"

namespace vestrope::testing {

// A complete, valid state as the suite hands it over: the colours, frame
// characters, printer parameters and file names of a usual installation.
// Role 1 is 0x17, role 6 0x1E, role 8 0x4F, role 9 0x2F, role 10 0x13,
// role 11 0x1B; frame characters are the double-line glyphs; set-up 1,
// width 80, length 66; file names blank-padded to their field widths.
SuiteState sampleSuiteState();

}  // namespace vestrope::testing
