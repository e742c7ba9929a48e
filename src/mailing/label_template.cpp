/*
 * Reads a label template once into lines of pieces and then fills it for any number of labels.
 * parse() turns each field name into its number in kFieldNames, so unknown names are refused
 * before a label is made, and fill() looks the values up by that number.
 */
#include "mailing/label_template.h"

#include <utility>

#include "mailing/name_line.h"

namespace vestrope::mailing {

namespace {

// A name's place is its field number, which fieldValue() relies on: address1 to address6 are 5 to
// 10, so address3 is 7 and reads address[2]. Moving a name means changing the switch too.
constexpr std::array<std::string_view, 12> kFieldNames = {
    "title",    "given",    "surname",  "spouse_given", "phone",    "address1",
    "address2", "address3", "address4", "address5",     "address6", "id"};

std::string fieldValue(const LabelFields& fields, int field) {
  switch (field) {
    case 0:
      return fields.title;
    case 1:
      return fields.given;
    case 2:
      return fields.surname;
    case 3:
      return fields.spouseGiven;
    case 4:
      return fields.phone;
    case 11:
      return std::to_string(fields.id);
    default:
      return fields.address[static_cast<std::size_t>(field - 5)];
  }
}

}  // namespace

platform::Result<LabelTemplate> LabelTemplate::parse(std::string_view text) {
  LabelTemplate t;
  t.lines_.emplace_back();
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) t.lines_.back().push_back({std::move(literal), -1});
    // A moved-from string has no promised content, so it is emptied before more text is gathered.
    literal.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n')) {
      if (c == '\\') ++i;
      flush();
      t.lines_.emplace_back();
      continue;
    }
    if (c != '{') {
      literal += c;
      continue;
    }
    const std::size_t close = text.find('}', i);
    if (close == std::string_view::npos) {
      return platform::worded(platform::FaultKind::badContent, "a '{' without its '}'");
    }
    const std::string_view name = text.substr(i + 1, close - i - 1);
    int field = -1;
    for (std::size_t f = 0; f < kFieldNames.size(); ++f)
      if (kFieldNames[f] == name) field = static_cast<int>(f);
    if (field < 0) {
      return platform::worded(platform::FaultKind::badContent,
                              "unknown field {" + std::string(name) + "}");
    }
    flush();
    t.lines_.back().push_back({{}, field});
    // Goes on after the brace: for "{id}" at 0, `close` is 3, the name is the two characters from
    // 1, and the loop resumes at 4.
    i = close;
  }
  flush();
  return t;
}

std::vector<std::string> LabelTemplate::fill(const LabelFields& fields) const {
  std::vector<std::string> out;
  for (const std::vector<Piece>& line : lines_) {
    std::string filled;
    for (const Piece& piece : line)
      filled += piece.field < 0 ? piece.text : fieldValue(fields, piece.field);
    // Literal text counts, so "Tel. {phone}" stays without a phone number. Kept lines are not
    // trimmed.
    if (!trimBlanks(filled).empty()) out.push_back(std::move(filled));
  }
  return out;
}

}  // namespace vestrope::mailing
