/*
 * Reads and writes single bytes of printerParams element 0. Both calls look the byte up through
 * packedCharacter, whose null covers an empty list, a position below 1 and one past the end.
 */
#include "ui/printer_values.h"

#include <string>

namespace vestrope::ui {

namespace {

// The character at `position` of element 0, or null when there is none.
const char* packedCharacter(const state::SuiteState& state, int position) {
  if (state.printerParams.empty() || position < 1) return nullptr;
  const std::string& packed = state.printerParams.front();
  const auto index = static_cast<std::size_t>(position - 1);
  return index < packed.size() ? &packed[index] : nullptr;
}

}  // namespace

std::uint8_t packedValue(const state::SuiteState& state, int position) {
  const char* character = packedCharacter(state, position);
  // Bytes above 127 come back as positive values: the byte 0x84 gives 132.
  return character != nullptr ? static_cast<std::uint8_t>(*character) : 0;
}

void setPackedValue(state::SuiteState& state, int position, std::uint8_t value) {
  // The pointer is const and serves only to tell whether the byte exists; the write goes through
  // the state itself.
  const char* character = packedCharacter(state, position);
  if (character != nullptr)
    state.printerParams.front()[static_cast<std::size_t>(position - 1)] = static_cast<char>(value);
}

}  // namespace vestrope::ui
