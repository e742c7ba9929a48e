// The state file's text, written by hand so that the known members keep
// their fixed order and layout and the handed-on ones their own text.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "state/byte_text.h"
#include "state/state_format.h"
#include "state/suite_state.h"

namespace vestrope::state {

namespace {

// The opening "{\n" is 2 characters long, so a longer `out` means a member is already there and a
// comma is due. A change to that opening must change the 2 as well.
void appendMemberName(std::string& out, std::string_view name) {
  out += out.size() > 2 ? ",\n  " : "  ";
  // Dumped as JSON to get the quotes and escapes a received name may need.
  out += nlohmann::json(std::string(name))
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += ": ";
}

template <typename Item, typename Append>
void appendList(std::string& out, const std::vector<Item>& items, Append append) {
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    append(items[i]);
  }
  out.push_back(']');
}

// With a source of 0 and "-0", a reservedValue of 0 gives "-0" and one of 7 gives "7". An empty
// text means there is no source, so the number is printed.
std::string reservedValueText(const SuiteState& state) {
  const SuiteState::NumberText& source = state.reservedValueSource;
  if (!source.text.empty() && source.value == state.reservedValue) return source.text;
  return std::to_string(state.reservedValue);
}

}  // namespace

// The calls below must be kept in the order of kKnownMembers by hand: the reader's compile-time
// check covers its own rules, not this sequence.
std::string serializeState(const SuiteState& state) {
  using state::appendByteText;
  std::string out = "{\n";
  appendMemberName(out, "format");
  out += "\"" + std::string(state::kFormat) + "\"";
  appendMemberName(out, "version");
  out += std::to_string(state::kVersion);
  appendMemberName(out, "toneFrequency");
  out += std::to_string(state.toneFrequency);
  appendMemberName(out, "toneDuration");
  out += std::to_string(state.toneDuration);
  appendMemberName(out, "reservedValue");
  out += reservedValueText(state);
  appendMemberName(out, "frameChars");
  appendByteText(out, state.frameChars);
  auto number = [&out](std::int16_t n) { out += std::to_string(n); };
  appendMemberName(out, "colourFg");
  appendList(out, state.colourFg, number);
  appendMemberName(out, "colourBg");
  appendList(out, state.colourBg, number);
  appendMemberName(out, "printerParams");
  appendList(out, state.printerParams, [&out](const std::string& t) { appendByteText(out, t); });
  appendMemberName(out, "fileNames");
  appendList(out, state.fileNames, [&out](const FixedText& t) { appendByteText(out, t.view()); });
  appendMemberName(out, "reservedList");
  // Goes in unescaped, being one accepted JSON value already.
  out += state.reservedList.text();
  // A state made in memory may lack this member, and the reader does not require it.
  if (const JsonText* devices = state.otherMembers.find("devices")) {
    appendMemberName(out, "devices");
    out += devices->text();
  }
  for (const JsonMembers::Member& member : state.otherMembers) {
    // Known names are skipped because a second copy would make documentOf refuse the file for
    // naming a member twice.
    if (state::isKnown(member.name)) continue;
    appendMemberName(out, member.name);
    out += member.value.text();
  }
  out += "\n}\n";
  return out;
}

}  // namespace vestrope::state
