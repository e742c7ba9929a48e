#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vestrope::state {

// Each text of the state file is a string of bytes, one character of the
// JSON string a byte (platform::stateCharOf). `utf8` is a JSON string as
// the parser gives it, valid UTF-8 therefore. The bytes it stands for, or
// none with the first character that stands for no byte in `unmapped`.
std::optional<std::string> bytesOfText(std::string_view utf8, char32_t& unmapped);

// Appends the JSON string of `bytes`, quotes included: control bytes
// escaped, so that the file stays readable.
void appendByteText(std::string& out, std::string_view bytes);

}  // namespace vestrope::state
