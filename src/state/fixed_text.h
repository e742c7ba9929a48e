#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vestrope::state {

// A text that keeps its length for good: a value stored into it is
// left-aligned, padded with blanks when shorter and cut when longer.
class FixedText {
 public:
  FixedText() = default;
  explicit FixedText(std::size_t length) : text_(length, ' ') {}
  // Takes `initial` as it is, length included.
  static FixedText of(std::string_view initial) {
    FixedText t;
    t.text_ = std::string(initial);
    return t;
  }

  void store(std::string_view value) {
    std::size_t n = value.size() < text_.size() ? value.size() : text_.size();
    text_.replace(0, n, value.substr(0, n));
    text_.replace(n, text_.size() - n, text_.size() - n, ' ');
  }
  void blank() { text_.assign(text_.size(), ' '); }

  std::size_t length() const { return text_.size(); }
  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  char operator[](std::size_t i) const { return text_[i]; }
  bool operator==(const FixedText&) const = default;

 private:
  std::string text_;
};

}  // namespace vestrope::state
