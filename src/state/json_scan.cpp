/*
 * Locates the raw text of each top-level member of a JSON object, and measures nesting, by walking
 * characters. The skip helpers take an index and return the one just past what they skipped,
 * stopping at the text's end, so memberTexts can chain them from name to colon to value to comma.
 * They match quotes and brackets but do not check grammar.
 */
#include "state/json_scan.h"

#include <cstddef>
#include <nlohmann/json.hpp>

namespace vestrope::state {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && isJsonSpace(text[i])) ++i;
  return i;
}

// From the opening quote to just past the closing one.
std::size_t skipString(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // The character after a backslash is passed over unseen, so the inner quote of "a\"b" does
      // not end the string.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// From the first character of a value to just past its last.
std::size_t skipValue(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i;
  if (text[i] == '"') return skipString(text, i);
  if (text[i] == '[' || text[i] == '{') {
    // One depth serves both bracket kinds, as accepted text pairs them properly. Strings are
    // jumped whole, since a bracket inside one must not count: [{"a":"]"}] goes 1, 2, 1, 0.
    int depth = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '"') {
        i = skipString(text, i);
        continue;
      }
      if (c == '[' || c == '{') ++depth;
      if ((c == ']' || c == '}') && --depth == 0) return i + 1;
      ++i;
    }
    return i;
  }
  while (i < text.size() && !isJsonSpace(text[i]) && text[i] != ',' && text[i] != ']' &&
         text[i] != '}')
    ++i;
  return i;
}

}  // namespace

std::vector<MemberText> memberTexts(std::string_view text) {
  std::vector<MemberText> members;
  std::size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  i = skipSpace(text, i);
  if (i >= text.size() || text[i] != '{') return members;
  i = skipSpace(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    const std::size_t nameEnd = skipString(text, i);
    std::string name;
    try {
      name = nlohmann::json::parse(text.substr(i, nameEnd - i)).get<std::string>();
    } catch (const nlohmann::json::exception&) {
      return members;
    }
    i = skipSpace(text, nameEnd);
    if (i >= text.size() || text[i] != ':') return members;
    const std::size_t start = skipSpace(text, i + 1);
    const std::size_t end = skipValue(text, start);
    // The value is a view into `text`, usable only while the caller keeps that buffer.
    members.push_back({std::move(name), text.substr(start, end - start)});
    i = skipSpace(text, end);
    if (i < text.size() && text[i] == ',') i = skipSpace(text, i + 1);
  }
  return members;
}

// A loop without recursion, so deep input costs no stack; [[1],{}] gives 2.
int nestingOf(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace vestrope::state
