#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "state/fixed_text.h"

namespace vestrope {

// The block of settings the suite's programs hand to each other. Every
// text is a string of bytes (code page 437).
struct SuiteState {
  std::int16_t toneFrequency = 0;
  std::int16_t toneDuration = 0;
  std::int16_t reservedValue = 0;
  std::string frameChars;
  std::vector<std::int16_t> colourFg;
  std::vector<std::int16_t> colourBg;
  // Element 0 packs the set-up number, the printer byte, the forms width
  // and length as character codes; its length never changes. Elements 1
  // to 5 are the printer's control strings.
  std::vector<std::string> printerParams;
  // Slots keep their length: see FixedText.
  std::vector<FixedText> fileNames;
  // Handed on exactly as received (members of objects in their order).
  nlohmann::ordered_json reservedList = nlohmann::ordered_json::array();
  // Where "LPT1:" and the other port names go.
  platform::DeviceMap devices = platform::defaultDevices();
  // Members of the file this program does not know, handed on unchanged
  // in the order received, with "devices" as received (when it was there).
  // The state file is written from these, not from `devices`.
  nlohmann::ordered_json otherMembers = nlohmann::ordered_json::object();

  // The text that `reservedValue`, `reservedList` and each member of
  // `otherMembers` had in the file the state was read from, with the value
  // it was read as. While a member still holds that value it is written
  // back as that text, byte for byte, so that numbers no value in memory
  // can hold (30 digits, 0.1, 1E2, -0, 1.50) travel exactly as received.
  struct SourceText {
    nlohmann::ordered_json value;
    std::string text;
  };
  std::map<std::string, SourceText, std::less<>> sourceTexts;

  // Equal values. Where they were read from is not compared: a state read
  // from its file equals the same state made in memory.
  bool operator==(const SuiteState& other) const;
};

// The fileNames slots this program uses.
namespace slot {
inline constexpr int kPrinterDestination = 0;
inline constexpr int kSetupTable = 1;
inline constexpr int kName = 2;
inline constexpr int kAddress = 3;
inline constexpr int kMisc = 4;
inline constexpr int kIndex = 7;
inline constexpr int kSelect = 9;
inline constexpr int kExport = 11;
}  // namespace slot

// Reading and writing the state file. A failure gives a one-line reason
// ("\"colourFg\" has 11 entries; at least 12 are needed").
struct StateResult {
  std::optional<SuiteState> state;
  std::string error;
};
// A state file larger than this is refused unread.
inline constexpr std::size_t kMaxStateFileSize = 1 << 20;
StateResult readStateFile(const std::filesystem::path& path);
StateResult parseState(const std::string& json);
// The file's text: the known members in their fixed order, then the
// others in the order received.
std::string serializeState(const SuiteState& state);
// Writes a temporary file beside `path`, syncs it and renames it over
// `path`, so a crash leaves the old state or the new, never a torn file.
// False with a reason on failure, and the system's error number (0 when
// the system reported none).
bool writeStateFile(const std::filesystem::path& path, const SuiteState& state,
                    std::string* error = nullptr, int* errorNumber = nullptr);

// A path as it can stand in a one-line message: control characters
// shown as "?".
std::string displayName(const std::filesystem::path& path);

}  // namespace vestrope
