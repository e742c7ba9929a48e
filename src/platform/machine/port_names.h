#pragma once

#include <string>
#include <string_view>

// Names as the old machine read them: held blank-padded, the same
// whatever the case of their letters, and its device names.
namespace vestrope::platform {

// Trailing blanks are not part of a name held blank-padded.
std::string_view trimName(std::string_view name);

// The same letters, whatever their case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// "LPT1:", "LPT2:", "COM1:", "COM2:", whatever the case of the letters
// (trailing blanks aside).
bool isPortName(std::string_view name);

// A port name as the device map holds it: "lpt1:  " is "LPT1:".
std::string portKey(std::string_view name);

// "SCRN:", the screen, whatever the case of the letters (trailing blanks
// aside).
bool isScreenName(std::string_view name);

}  // namespace vestrope::platform
