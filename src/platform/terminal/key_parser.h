#pragma once

#include <vector>

#include "platform/machine/machine.h"

namespace vestrope::platform {

// One thing the terminal library hands over when the keyboard is read: a
// character, a key it recognised by its sequence (already named as the
// old keyboard's key), a change of the window's size, or, when the
// keyboard is read without waiting, the word that nothing more is there
// yet. "Nothing yet" is the parser's clock: the library has waited its
// Esc delay already, so what follows an Esc at once came in the same
// read, and what does not is a key of its own.
struct KeyInput {
  enum class Kind { character, key, resize, nothing };
  Kind kind = Kind::nothing;
  char32_t character = 0;
  Key key{};

  static KeyInput ofCharacter(char32_t c) { return {Kind::character, c, {}}; }
  static KeyInput ofKey(Key k) { return {Kind::key, 0, k}; }
  static KeyInput resized() { return {Kind::resize, 0, {}}; }
  static KeyInput nothingYet() { return {}; }
};

// What one feed gave: the keys completed, in their order, and whether the
// window's size changed (the screen is then shown anew).
struct KeyOutput {
  std::vector<Key> keys;
  bool resized = false;
};

// Makes the old keyboard's keys of what the terminal library delivers.
// The library gives Esc by itself when what follows it is no key it
// knows, and the characters after it one by one: whatever already follows
// the Esc makes one key with it, a terminal's Alt with a character, or a
// sequence no entry names (Alt with an arrow key), which is refused as a
// whole (kUnknownScan) rather than read as Esc and a run of characters.
// Pure: no terminal, no clock, no state beyond the key being read.
class KeyParser {
 public:
  void feed(const KeyInput& input, KeyOutput& out);
  // An Esc is waiting on what comes with it: the keyboard is to be read
  // again without waiting, and nothingYet() fed when nothing is there.
  bool midKey() const { return state_ != State::ground; }

 private:
  enum class State {
    ground,
    // An Esc has come.
    afterEsc,
    // Esc Esc: Alt with Esc, or with a key whose sequence follows.
    afterEscEsc,
    // Esc O: Alt-O by itself, or the start of a sequence.
    afterEscO,
    // Within a control sequence: its parameters and its final character
    // are dropped; after Esc O only the final.
    sequence,
    sequenceFinal,
  };

  void ground(const KeyInput& input, KeyOutput& out);

  State state_ = State::ground;
};

}  // namespace vestrope::platform
