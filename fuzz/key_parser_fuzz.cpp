// Any run of what the terminal library can deliver, through the key
// parser. Each input byte is one delivery: 0x00-0xDF that character (a
// code point), 0xE0 "nothing yet", 0xE1 a resize, 0xE2-0xFF a named key.
//
// Whatever came before, "nothing yet" leaves no key half read, an Esc key
// comes out only when nothing (or a resize) followed the Esc, no delivery
// gives more than one key of its own, and a parser that has been told
// "nothing yet" reads the next plain character as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_parser.h"

namespace {

using vestrope::platform::Key;
using vestrope::platform::KeyInput;
using vestrope::platform::KeyOutput;
using vestrope::platform::KeyParser;

KeyInput inputOf(std::uint8_t byte) {
  if (byte < 0xE0) return KeyInput::ofCharacter(byte);
  if (byte == 0xE0) return KeyInput::nothingYet();
  if (byte == 0xE1) return KeyInput::resized();
  return KeyInput::ofKey(Key::scan(static_cast<std::uint8_t>(byte - 0xE2 + 59)));
}

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyParser parser;
  KeyOutput out;
  std::size_t quiet = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const KeyInput input = inputOf(data[i]);
    parser.feed(input, out);
    if (input.kind != KeyInput::Kind::character && input.kind != KeyInput::Kind::key) ++quiet;
    if (input.kind == KeyInput::Kind::nothing) {
      check(!parser.midKey());
      KeyParser after = parser;
      KeyOutput next;
      after.feed(KeyInput::ofCharacter(U'a'), next);
      check(!after.midKey() && next.keys.size() == 1 && next.keys[0] == Key::character('a'));
    }
    check(out.keys.size() <= i + 1);
  }
  std::size_t escs = 0;
  for (const Key& key : out.keys) escs += key == Key::character(27) ? 1 : 0;
  check(escs <= quiet);
  return 0;
}
