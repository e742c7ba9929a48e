#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vestrope::state {

// A JSON text the parser has accepted, scanned as it stands, without
// building values: the raw texts of its object's members, its nesting.

struct MemberText {
  std::string name;
  std::string_view value;
};

// The members of the object that `text` holds, each with the text of its
// value as it stands there. Only for a text the parser has accepted as
// one JSON object.
std::vector<MemberText> memberTexts(std::string_view text);

// The deepest nesting of lists and objects in a JSON text, strings skipped.
int nestingOf(std::string_view text);

}  // namespace vestrope::state
