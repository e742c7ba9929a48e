#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace vestrope::state {

inline constexpr std::string_view kFormat = "tarrowmere-suite-state";
inline constexpr int kVersion = 1;

// The members this program reads, in the order the file is written.
inline constexpr std::array<std::string_view, 12> kKnownMembers = {
    "format",   "version",  "toneFrequency", "toneDuration", "reservedValue", "frameChars",
    "colourFg", "colourBg", "printerParams", "fileNames",    "reservedList",  "devices"};

inline bool isKnown(std::string_view name) {
  return std::find(kKnownMembers.begin(), kKnownMembers.end(), name) != kKnownMembers.end();
}

}  // namespace vestrope::state
