#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/fault.h"
#include "platform/os/devices.h"
#include "state/fixed_text.h"

namespace vestrope::state {

// A JSON value this program hands on without reading it, held as its text:
// exactly as it stood in the file it came from, so that numbers no value
// in memory can hold (30 digits, 0.1, 1E2, -0, 1.50) travel as received.
class JsonText {
 public:
  // None for a text that is not one JSON value.
  static std::optional<JsonText> of(std::string_view text);
  static JsonText emptyList() { return JsonText("[]"); }
  // An object of texts, its members in the order given.
  static JsonText objectOfTexts(const std::vector<std::pair<std::string, std::string>>& members);

  const std::string& text() const { return text_; }
  // Equal values, however each is written ("[ 1 ]" equals "[1]").
  bool operator==(const JsonText& other) const;

 private:
  explicit JsonText(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The members of a JSON object in their order, each with the text of its
// value.
class JsonMembers {
 public:
  struct Member {
    std::string name;
    JsonText value;
    bool operator==(const Member&) const = default;
  };

  // Gives the member `value`, in its place, or adds it at the end.
  void set(std::string_view name, JsonText value);
  // Takes the member out; false when there is none of that name.
  bool erase(std::string_view name);
  const JsonText* find(std::string_view name) const;

  std::vector<Member>::const_iterator begin() const { return members_.begin(); }
  std::vector<Member>::const_iterator end() const { return members_.end(); }
  bool empty() const { return members_.empty(); }
  bool operator==(const JsonMembers&) const = default;

 private:
  std::vector<Member> members_;
};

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
  // Handed on exactly as received.
  JsonText reservedList = JsonText::emptyList();
  // Where "LPT1:" and the other port names go.
  platform::DeviceMap devices = platform::defaultDevices();
  // Members of the file this program does not know, handed on unchanged
  // in the order received, with "devices" first as received (when it was
  // there). The state file is written from these, not from `devices`.
  JsonMembers otherMembers;

  // How `reservedValue` was written in the file the state was read from
  // ("-0"), with the value it was read as: while `reservedValue` still
  // holds that value it is written back as that text.
  struct NumberText {
    std::int16_t value = 0;
    std::string text;
  };
  NumberText reservedValueSource;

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

// Reading and writing the state file. A fault's reason is one line
// ("\"colourFg\" has 11 entries; at least 12 are needed").
// A state file larger than this is refused unread.
inline constexpr std::size_t kMaxStateFileSize = 1 << 20;
platform::Result<SuiteState> readStateFile(const std::filesystem::path& path);
platform::Result<SuiteState> parseState(std::string_view text);
// The file's text: the known members in their fixed order, then the
// others in the order received.
std::string serializeState(const SuiteState& state);
// Replaces the file atomically (platform::replaceFile): a crash leaves the
// old state or the new, never a torn file. A fault's err is the system's
// error number (0 when the system reported none).
platform::Status writeStateFile(const std::filesystem::path& path, const SuiteState& state);

// A path as it can stand in a one-line message: control characters
// shown as "?".
std::string displayName(const std::filesystem::path& path);

}  // namespace vestrope::state
