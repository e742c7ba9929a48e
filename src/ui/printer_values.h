#pragma once

#include <cstdint>

#include "state/suite_state.h"

namespace vestrope::ui {

// printerParams element 0 packs four printer values, one byte a
// character, at these positions.
namespace packed {
inline constexpr int kSetupNumber = 1;
inline constexpr int kPrinterByte = 2;
inline constexpr int kFormsWidth = 3;
inline constexpr int kFormsLength = 4;
}  // namespace packed

// The byte at `position` (from 1) of printerParams element 0. A character
// the element does not have reads as 0 and is never added: the element
// keeps its length.
std::uint8_t packedValue(const state::SuiteState& state, int position);
void setPackedValue(state::SuiteState& state, int position, std::uint8_t value);

}  // namespace vestrope::ui
