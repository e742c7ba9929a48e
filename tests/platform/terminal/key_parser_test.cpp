/*
 * Checks how the key parser turns characters, named keys, resizes and pauses into keys of the old
 * keyboard. Each case lists pieces that parse feeds in order to a fresh parser, and the keys and
 * resize flag gathered in one KeyOutput are compared with the expected ones. An Esc is held until
 * later input shows whether it stands alone, makes an Alt key or begins a sequence. What the old
 * keyboard lacks comes out as one kOther, however many characters it took.
 */
#include "platform/terminal/key_parser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace vestrope::platform {
namespace {

const Key kOther = Key::scan(kUnknownScan);
const Key kEsc = Key::character(27);
// A wait that brought no input; it settles a key that is still open, so a held Esc becomes Esc.
const KeyInput kNothing = KeyInput::nothingYet();
const KeyInput kResize = KeyInput::resized();
KeyInput named(std::uint8_t scan) { return KeyInput::ofKey(Key::scan(scan)); }

// A run of characters as the library delivers them, or one other input.
struct Piece {
  // N counts the null that ends the literal, hence N - 1. Taking the array and not a pointer lets
  // U"\0" deliver its one NUL character. The view points into the literal, which lives as long as
  // the program.
  template <std::size_t N>
  Piece(const char32_t (&text)[N]) : characters(text, N - 1), isText(true) {}
  Piece(KeyInput one) : input(one) {}
  std::u32string_view characters;
  KeyInput input;
  bool isText = false;
};

struct ParseCase {
  const char* what;
  std::vector<Piece> pieces;
  std::vector<Key> keys;
  bool resized = false;
};

// Feeds the pieces as the terminal machine does: after the last one, the
// keyboard has nothing more for as long as the parser waits on a key.
KeyOutput parse(const std::vector<Piece>& pieces) {
  KeyParser parser;
  KeyOutput out;
  for (const Piece& piece : pieces) {
    if (!piece.isText) {
      parser.feed(piece.input, out);
      continue;
    }
    for (char32_t c : piece.characters) parser.feed(KeyInput::ofCharacter(c), out);
  }
  // At most two empty inputs are fed, so a parser that never lets go of a key fails the check
  // below instead of looping for ever.
  for (int i = 0; parser.midKey() && i < 2; ++i) parser.feed(kNothing, out);
  EXPECT_FALSE(parser.midKey());
  return out;
}

TEST(KeyParser, WhatTheTerminalDeliversGivesTheOldKeyboardsKeys) {
  // A hex escape takes in all hex digits after it, so the literal for Alt-1 and Alt-0 is split
  // before each digit. As an example of a broken sequence, Esc [ 1 ; and a carriage return give
  // kOther for what was begun and then character 13, since the return still counts as a key of its
  // own.
  const ParseCase cases[] = {
      {"characters",
       {U"aC\r\t"},
       {Key::character('a'), Key::character('C'), Key::character(13), Key::character(9)}},
      {"DEL is Backspace, NUL refused", {U"\x7f", U"\0"}, {Key::character(8), kOther}},
      {"code page 437 characters", {U"\u00FC\u2554"}, {Key::character(0x81), Key::character(0xC9)}},
      {"a named key", {named(67)}, {Key::scan(67)}},
      {"a resize alone", {kResize}, {}, true},
      {"a lone Esc", {U"\x1b", kNothing}, {kEsc}},
      {"a lone Esc, then more", {U"\x1b", kNothing, U"x"}, {kEsc, Key::character('x')}},
      {"Esc at the end of the input", {U"\x1b"}, {kEsc}},
      {"Esc with a resize", {U"\x1b", kResize}, {kEsc}, true},
      {"Alt with letters and digits",
       {U"\x1bx\x1bX\x1b"
        U"1\x1b"
        U"0"},
       {Key::scan(45), Key::scan(45), Key::scan(120), Key::scan(129)}},
      {"Alt with what the old keyboard has no Alt key for",
       {U"\x1b-\x1b\u00FC\x1b\r"},
       {kOther, kOther, kOther}},
      {"Esc O by itself is Alt-O", {U"\x1bO", kNothing}, {Key::scan(24)}},
      {"Esc O and a final is one refused key", {U"\x1bO~a"}, {kOther, Key::character('a')}},
      {"Esc O and no final: Alt-O, then the character",
       {U"\x1bO1"},
       {Key::scan(24), Key::character('1')}},
      {"Esc O, then Alt-x", {U"\x1bO\x1bx"}, {Key::scan(24), Key::scan(45)}},
      {"Esc O, then a named key", {U"\x1bO", named(59)}, {Key::scan(24), Key::scan(59)}},
      {"an unnamed sequence is one refused key", {U"\x1b[99~a"}, {kOther, Key::character('a')}},
      {"with modifiers", {U"\x1b[1;3A"}, {kOther}},
      {"a sequence broken off", {U"\x1b[", kNothing, U"5"}, {kOther, Key::character('5')}},
      {"a control character ends a sequence", {U"\x1b[1;\r"}, {kOther, Key::character(13)}},
      {"an Esc ends a sequence and starts a key", {U"\x1b[1\x1bx"}, {kOther, Key::scan(45)}},
      {"a named key ends a sequence", {U"\x1b[2", named(59)}, {kOther, Key::scan(59)}},
      {"Alt with a named key", {U"\x1b", named(72), U"z"}, {kOther, Key::character('z')}},
      {"Alt-Esc", {U"\x1b\x1b", kNothing}, {kOther}},
      {"Alt with an arrow key's sequence", {U"\x1b\x1b[A"}, {kOther}},
      {"Alt with an F-key's sequence", {U"\x1b\x1bOP"}, {kOther}},
      {"after Esc Esc O only a final belongs to the key",
       {U"\x1b\x1bO1"},
       {kOther, Key::character('1')}},
      {"Alt-Esc, then a character", {U"\x1b\x1bq"}, {kOther, Key::character('q')}},
      {"Alt-Esc, then a resize", {U"\x1b\x1b", kResize}, {kOther}, true},
      {"Esc O, then a resize", {U"\x1bO", kResize}, {Key::scan(24)}, true},
      {"Alt-Esc, then Esc by itself", {U"\x1b\x1b\x1b", kNothing}, {kOther, kEsc}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const KeyOutput out = parse(c.pieces);
    EXPECT_EQ(out.keys, c.keys);
    EXPECT_EQ(out.resized, c.resized);
  }
}

TEST(KeyParser, OnlyAnEscWaitsOnWhatFollows) {
  KeyParser parser;
  KeyOutput out;
  // Without an Esc before them, [ and O are plain characters and give their keys at once.
  for (char32_t c : std::u32string_view(U"a[O")) {
    parser.feed(KeyInput::ofCharacter(c), out);
    EXPECT_FALSE(parser.midKey());
  }
  // Esc [ 1 ; 5 stays open after each character; the D fed afterwards is the final one and closes
  // it as a single refused key.
  for (char32_t c : std::u32string_view(U"\x1b[1;5")) {
    parser.feed(KeyInput::ofCharacter(c), out);
    EXPECT_TRUE(parser.midKey());
  }
  parser.feed(KeyInput::ofCharacter(U'D'), out);
  EXPECT_FALSE(parser.midKey());
  EXPECT_EQ(out.keys, (std::vector<Key>{Key::character('a'), Key::character('['),
                                        Key::character('O'), kOther}));
}

}  // namespace
}  // namespace vestrope::platform
