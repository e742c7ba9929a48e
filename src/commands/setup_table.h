#pragma once

#include <cstdint>

#include "ui/context.h"
#include "ui/printer_values.h"

namespace vestrope::commands {

// The printer set-up table: 80-byte records, the record of set-up n is
// record n + 2.
inline constexpr int kSetupRecordLength = 80;

// Loads the record of setupNumber from the set-up table named by
// fileNames slot 1 into printerParams: when the record is initialised,
// characters 1 to 4 of element 0 and elements 1 to 5. A missing or
// unreadable table asks for the diskette and retries until Esc; a record
// not initialised is reported and loads nothing. All files are closed
// when it returns.
void loadSetupRecord(ui::Context& ctx);

}  // namespace vestrope::commands
