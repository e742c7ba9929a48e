/*
 * Runs a small state machine that turns input, one item at a time, into finished keys. feed
 * chooses by the state the earlier items left, and hands whatever does not belong to the key being
 * read to ground, so that it is not lost. A refused key is put out as soon as it is known to be
 * refused; the later states only swallow the rest of its sequence. Output is added to what the
 * caller's KeyOutput already holds, never cleared.
 */
#include "platform/terminal/key_parser.h"

#include "platform/terminal/key_decoder.h"

namespace vestrope::platform {

namespace {

constexpr Key kRefused = Key::scan(kUnknownScan);

bool isFinal(char32_t c) { return c >= 0x40 && c <= 0x7E; }
bool inSequence(char32_t c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

// Resetting the state first lets feed call this from any state to give up an unfinished sequence;
// an Esc then starts the next key.
void KeyParser::ground(const KeyInput& input, KeyOutput& out) {
  state_ = State::ground;
  switch (input.kind) {
    case KeyInput::Kind::character:
      if (input.character == keys::kEsc) {
        state_ = State::afterEsc;
      } else {
        out.keys.push_back(keyOfCharacter(input.character));
      }
      return;
    case KeyInput::Kind::key:
      out.keys.push_back(input.key);
      return;
    case KeyInput::Kind::resize:
      out.resized = true;
      return;
    case KeyInput::Kind::nothing:
      return;
  }
}

void KeyParser::feed(const KeyInput& input, KeyOutput& out) {
  const bool isCharacter = input.kind == KeyInput::Kind::character;
  const char32_t c = input.character;
  switch (state_) {
    case State::ground:
      ground(input, out);
      return;
    case State::afterEsc:
      state_ = State::ground;
      if (input.kind == KeyInput::Kind::nothing) {
        out.keys.push_back(Key::character(keys::kEsc));
      } else if (input.kind == KeyInput::Kind::resize) {
        out.keys.push_back(Key::character(keys::kEsc));
        out.resized = true;
      } else if (!isCharacter) {
        // A key the library recognised right after Esc makes one refused key with it, not two
        // keys.
        out.keys.push_back(kRefused);
      } else if (c == keys::kEsc) {
        out.keys.push_back(kRefused);
        state_ = State::afterEscEsc;
      } else if (c == U'[') {
        // Refused here, once: in Esc [ 1 ; 3 A the characters 1 ; 3 are then dropped and A ends
        // the sequence without another key.
        out.keys.push_back(kRefused);
        state_ = State::sequence;
      } else if (c == U'O') {
        state_ = State::afterEscO;
      } else {
        out.keys.push_back(keyOfAlt(c));
      }
      return;
    case State::afterEscEsc:
      if (isCharacter && (c == U'[' || c == U'O')) {
        // The second Esc was already refused, so its sequence adds no key.
        state_ = c == U'O' ? State::sequenceFinal : State::sequence;
      } else {
        // What was read past the key belongs to the next one.
        ground(input, out);
      }
      return;
    case State::afterEscO:
      if (isCharacter && isFinal(c)) {
        out.keys.push_back(kRefused);
        state_ = State::ground;
        return;
      }
      // No final character came, so this was Alt-O (scan code 16 + 8 = 24), and the input just
      // read still has to be handled.
      out.keys.push_back(keyOfAlt(U'O'));
      ground(input, out);
      return;
    case State::sequence:
    case State::sequenceFinal:
      // Input that cannot continue the sequence ends it and is read afresh.
      if (!isCharacter || !inSequence(c) || (state_ == State::sequenceFinal && !isFinal(c))) {
        ground(input, out);
      } else if (isFinal(c)) {
        state_ = State::ground;
      }
      return;
  }
}

}  // namespace vestrope::platform
