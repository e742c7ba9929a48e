#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/fault.h"

// The lines of --template: text and the fields of a person and address.
namespace vestrope::mailing {

// The values a --template may name, in UTF-8.
struct LabelFields {
  std::string title;
  std::string given;
  std::string surname;
  std::string spouseGiven;
  std::string phone;
  std::array<std::string, 6> address;
  std::int16_t id = 0;
};

// The lines of a label as --template sets them: text and {fields}, lines
// broken by a new line or by the two characters \n.
class LabelTemplate {
 public:
  // The template, or the reason in the fault's words for a field it
  // does not know.
  static platform::Result<LabelTemplate> parse(std::string_view text);
  // The filled lines; a line with nothing but blanks after filling is
  // left out.
  std::vector<std::string> fill(const LabelFields& fields) const;

 private:
  struct Piece {
    std::string text;  // literal text, or
    int field = -1;    // the field's number
  };
  std::vector<std::vector<Piece>> lines_;
};

}  // namespace vestrope::mailing
