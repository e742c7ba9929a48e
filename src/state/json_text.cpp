/*
 * Keeps JSON values as their text and parses only to check or compare them, dropping the parsed
 * form afterwards. JsonMembers holds such texts in a plain list searched from the front, which
 * preserves member order and keeps one entry per name.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "state/suite_state.h"

namespace vestrope::state {

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

std::optional<JsonText> JsonText::of(std::string_view text) {
  if (!Json::accept(text)) return std::nullopt;
  return JsonText(std::string(text));
}

JsonText JsonText::objectOfTexts(const std::vector<std::pair<std::string, std::string>>& members) {
  Json object = Json::object();
  for (const auto& [name, value] : members) object[name] = value;
  // Bytes that are not UTF-8 become the replacement character; the default handler would throw.
  return JsonText(object.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool JsonText::operator==(const JsonText& other) const {
  if (text_ == other.text_) return true;
  Json mine = Json::parse(text_, nullptr, false);
  Json theirs = Json::parse(other.text_, nullptr, false);
  // The ordered type compares member order too, so {"a":1,"b":2} and {"b":2,"a":1} differ.
  return !mine.is_discarded() && !theirs.is_discarded() && mine == theirs;
}

void JsonMembers::set(std::string_view name, JsonText value) {
  for (Member& member : members_) {
    if (member.name == name) {
      member.value = std::move(value);
      return;
    }
  }
  members_.push_back({std::string(name), std::move(value)});
}

bool JsonMembers::erase(std::string_view name) {
  auto found = std::find_if(members_.begin(), members_.end(),
                            [name](const Member& member) { return member.name == name; });
  if (found == members_.end()) return false;
  members_.erase(found);
  return true;
}

// The pointer is good until the next set or erase, which may move the members.
const JsonText* JsonMembers::find(std::string_view name) const {
  for (const Member& member : members_) {
    if (member.name == name) return &member.value;
  }
  return nullptr;
}

}  // namespace vestrope::state
