#pragma once

#include <cstdint>

#include "ui/context.h"

namespace vestrope {

// The printer set-up table: 80-byte records, the record of set-up n is
// record n + 2.
inline constexpr int kSetupRecordLength = 80;

// Character `position` (1 to 4) of printerParams element 0 as a byte:
// 1 set-up number, 2 printer byte, 3 forms width, 4 forms length. A
// character the element does not have reads as 0 and is never added:
// the element keeps its length.
std::uint8_t packedValue(const SuiteState& state, int position);
void setPackedValue(SuiteState& state, int position, std::uint8_t value);

// Loads the record of setupNumber from the set-up table named by
// fileNames slot 1 into printerParams: when the record is initialised,
// characters 1 to 4 of element 0 and elements 1 to 5. A missing or
// unreadable table asks for the diskette and retries until Esc; a record
// not initialised is reported and loads nothing. All files are closed
// when it returns.
void loadSetupRecord(Context& ctx);

}  // namespace vestrope
