// The rules a state file keeps, and the reading of each member by them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "state/byte_text.h"
#include "state/json_scan.h"
#include "state/state_format.h"
#include "state/suite_state.h"

namespace vestrope::state {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMinColours = 12;
constexpr std::size_t kMinPrinterParams = 6;
constexpr std::size_t kMinPrinterValues = 4;
constexpr std::size_t kMinFileNames = 12;
// Deeper than any state needs, shallow enough that writing it back can
// never exhaust the stack.
constexpr int kMaxNesting = 100;
constexpr std::size_t kMaxReasonLength = 200;

// Members whose values the program only hands on. A member named twice
// inside one of them is the writer's business: its text goes on as it came.
bool isPassedThrough(std::string_view name) {
  return name == "reservedValue" || name == "reservedList" || !state::isKnown(name);
}

std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Control characters would break the one line a fault is reported in.
std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
  return out;
}

std::string codePointName(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string entryName(std::string_view list, std::size_t index) {
  return inQuotes(list) + " entry " + std::to_string(index);
}

platform::Fault badContent(std::string reason) {
  return platform::Fault{platform::FaultKind::badContent, {}, {}, 0, std::move(reason)};
}

// ---- the values of the members, each a fault in one line or none ----

// What a member's decoder works with: the state it fills and the text
// each top-level member had in the file.
struct Reading {
  SuiteState state;
  std::vector<state::MemberText> texts;

  // A handed-on member's value as the file had it.
  JsonText handedOn(std::string_view name, const Json& value) const {
    for (const state::MemberText& text : texts) {
      if (text.name != name) continue;
      if (std::optional<JsonText> exact = JsonText::of(text.value)) return *exact;
    }
    return *JsonText::of(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
};

// A fault, or empty when the value keeps the member's rules.
using Decoder = std::string (*)(std::string_view name, const Json& value, Reading& reading);

std::string textOf(const Json& value, const std::string& what, std::string& bytes) {
  if (!value.is_string()) return what + " is not a text";
  char32_t unmapped = 0;
  std::optional<std::string> decoded =
      state::bytesOfText(value.get_ref<const std::string&>(), unmapped);
  if (!decoded)
    return what + " holds the character " + codePointName(unmapped) + ", which stands for no byte";
  bytes = std::move(*decoded);
  return {};
}

std::string int16Of(const Json& value, const std::string& what, std::int16_t& out) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v <= 32767) {
      out = static_cast<std::int16_t>(v);
      return {};
    }
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v >= -32768 && v <= 32767) {
      out = static_cast<std::int16_t>(v);
      return {};
    }
  }
  return what + " is not a whole number from -32768 to 32767";
}

std::string listFault(const Json& value, std::string_view name, std::size_t minimum) {
  if (!value.is_array()) return inQuotes(name) + " is not a list";
  if (value.size() < minimum)
    return inQuotes(name) + " has " + std::to_string(value.size()) + " entries; at least " +
           std::to_string(minimum) + " are needed";
  return {};
}

std::string numbersOf(const Json& value, std::string_view name, std::vector<std::int16_t>& out) {
  if (std::string fault = listFault(value, name, kMinColours); !fault.empty()) return fault;
  out.assign(value.size(), 0);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (std::string fault = int16Of(value[i], entryName(name, i), out[i]); !fault.empty())
      return fault;
  }
  return {};
}

std::string textsOf(const Json& value, std::string_view name, std::size_t minimum,
                    std::vector<std::string>& out) {
  if (std::string fault = listFault(value, name, minimum); !fault.empty()) return fault;
  out.assign(value.size(), std::string());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (std::string fault = textOf(value[i], entryName(name, i), out[i]); !fault.empty())
      return fault;
  }
  return {};
}

std::string decodeFormat(std::string_view, const Json& value, Reading&) {
  if (value.is_string() && value.get_ref<const std::string&>() == state::kFormat) return {};
  return "\"format\" is not \"" + std::string(state::kFormat) + "\"";
}

std::string decodeVersion(std::string_view, const Json& value, Reading&) {
  if (value.is_number_integer() && value.get<std::int64_t>() == state::kVersion) return {};
  return "\"version\" is not " + std::to_string(state::kVersion);
}

template <std::int16_t SuiteState::*kTarget>
std::string decodeNumber(std::string_view name, const Json& value, Reading& reading) {
  return int16Of(value, inQuotes(name), reading.state.*kTarget);
}

// Handed on as the text it came in while it holds the value read.
std::string decodeReservedValue(std::string_view name, const Json& value, Reading& reading) {
  SuiteState& s = reading.state;
  if (std::string fault = int16Of(value, inQuotes(name), s.reservedValue); !fault.empty())
    return fault;
  for (const state::MemberText& text : reading.texts) {
    if (text.name == name) s.reservedValueSource = {s.reservedValue, std::string(text.value)};
  }
  return {};
}

std::string decodeFrameChars(std::string_view name, const Json& value, Reading& reading) {
  return textOf(value, inQuotes(name), reading.state.frameChars);
}

template <std::vector<std::int16_t> SuiteState::*kTarget>
std::string decodeColours(std::string_view name, const Json& value, Reading& reading) {
  return numbersOf(value, name, reading.state.*kTarget);
}

std::string decodePrinterParams(std::string_view name, const Json& value, Reading& reading) {
  std::vector<std::string>& params = reading.state.printerParams;
  if (std::string fault = textsOf(value, name, kMinPrinterParams, params); !fault.empty())
    return fault;
  if (params[0].size() < kMinPrinterValues)
    return "\"printerParams\" entry 0 has " + std::to_string(params[0].size()) +
           " characters; at least " + std::to_string(kMinPrinterValues) + " are needed";
  return {};
}

std::string decodeFileNames(std::string_view name, const Json& value, Reading& reading) {
  std::vector<std::string> names;
  if (std::string fault = textsOf(value, name, kMinFileNames, names); !fault.empty()) return fault;
  for (const std::string& fileName : names)
    reading.state.fileNames.push_back(FixedText::of(fileName));
  return {};
}

std::string decodeReservedList(std::string_view name, const Json& value, Reading& reading) {
  if (!value.is_array()) return "\"reservedList\" is not a list";
  reading.state.reservedList = reading.handedOn(name, value);
  return {};
}

// The program reads the devices, and hands them on as they came.
std::string decodeDevices(std::string_view name, const Json& value, Reading& reading) {
  if (!value.is_object()) return "\"devices\" is not an object";
  for (const auto& [device, target] : value.items()) {
    if (!target.is_string())
      return "\"devices\" member " + inQuotes(printable(device)) + " is not a text";
    // The screen is always the screen.
    if (device == "SCRN:") continue;
    reading.state.devices[device] = target.get<std::string>();
  }
  reading.state.otherMembers.set(name, reading.handedOn(name, value));
  return {};
}

struct MemberRule {
  std::string_view name;
  bool required;
  Decoder decode;
};

// In the order the members are checked, which is the order they are
// written in.
constexpr std::array<MemberRule, 12> kMemberRules = {{
    {"format", true, decodeFormat},
    {"version", true, decodeVersion},
    {"toneFrequency", true, decodeNumber<&SuiteState::toneFrequency>},
    {"toneDuration", true, decodeNumber<&SuiteState::toneDuration>},
    {"reservedValue", true, decodeReservedValue},
    {"frameChars", true, decodeFrameChars},
    {"colourFg", true, decodeColours<&SuiteState::colourFg>},
    {"colourBg", true, decodeColours<&SuiteState::colourBg>},
    {"printerParams", true, decodePrinterParams},
    {"fileNames", true, decodeFileNames},
    {"reservedList", true, decodeReservedList},
    {"devices", false, decodeDevices},
}};

constexpr bool rulesFollowTheFileOrder() {
  for (std::size_t i = 0; i < kMemberRules.size(); ++i) {
    if (kMemberRules[i].name != state::kKnownMembers[i]) return false;
  }
  return kMemberRules.size() == state::kKnownMembers.size();
}
static_assert(rulesFollowTheFileOrder());

// ---- the text as JSON ----

// The document, or why the text is none: not JSON, nested too deeply, or
// with a member named twice in one object, which would leave open which
// of its values the suite's programs take.
platform::Result<Json> documentOf(std::string_view text) {
  if (state::nestingOf(text) > kMaxNesting)
    return badContent("lists or objects are nested too deeply");
  std::vector<std::vector<std::string>> membersSeen;
  std::string twice;
  // The top-level member whose value is being read.
  std::string topMember;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (event == Event::object_start) membersSeen.emplace_back();
    if (event == Event::object_end && !membersSeen.empty()) membersSeen.pop_back();
    if (event == Event::key && !membersSeen.empty()) {
      const std::string& name = parsed.get_ref<const std::string&>();
      const bool topLevel = membersSeen.size() == 1;
      if (topLevel) topMember = name;
      if (twice.empty() && (topLevel || !isPassedThrough(topMember))) {
        std::vector<std::string>& seen = membersSeen.back();
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) twice = name;
        seen.push_back(name);
      }
    }
    return true;
  };
  Json doc;
  try {
    doc = Json::parse(text, watch);
  } catch (const Json::exception& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (auto end = what.find("] "); what.rfind("[json.exception.", 0) == 0 && end != what.npos)
      what.erase(0, end + 2);
    // What the parser last read can be a long stretch of the file.
    if (what.size() > kMaxReasonLength) what = what.substr(0, kMaxReasonLength) + "...";
    return badContent("not valid JSON: " + printable(what));
  }
  if (!twice.empty())
    return badContent("the member " + inQuotes(printable(twice)) + " is given twice in one object");
  if (!doc.is_object()) return badContent("not a JSON object");
  return doc;
}

}  // namespace

platform::Result<SuiteState> parseState(std::string_view text) {
  platform::Result<Json> doc = documentOf(text);
  if (!doc) return doc.fault();

  Reading reading{SuiteState{}, state::memberTexts(text)};
  for (const MemberRule& rule : kMemberRules) {
    auto it = doc->find(std::string(rule.name));
    if (it == doc->end()) {
      if (!rule.required) continue;
      return badContent(inQuotes(rule.name) + " is missing");
    }
    if (std::string fault = rule.decode(rule.name, *it, reading); !fault.empty())
      return badContent(std::move(fault));
  }
  // Kept in the order received, after "devices", so that a state read
  // back from its own file is the same state.
  for (const auto& [name, value] : doc->items()) {
    if (!state::isKnown(name)) reading.state.otherMembers.set(name, reading.handedOn(name, value));
  }
  return std::move(reading.state);
}

}  // namespace vestrope::state
