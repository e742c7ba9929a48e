/*
 * Checks the tables that turn key names, characters and Alt combinations into the old keyboard's
 * keys, and then the whole terminal machine. A PipeTerminal gives the machine a pipe as its
 * keyboard and a temporary file as its display, so a test sends bytes, takes keys with waitKey and
 * searches the file for what was written. The presenter tests change the screen, note the size of
 * the output and then wait for a key, because the changes reach the terminal during that wait.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_machine.h"

// ncurses keeps a little memory of every terminal it has opened for good;
// the leak checker is not to count it against the tests that open one.
extern "C" const char* __lsan_default_suppressions() {
  // Each line matches a library by part of its name, and leaks with that library in their call
  // stack are not reported. The leak checker finds this function by its fixed name, so it must be
  // neither renamed nor given C++ linkage.
  return "leak:libtinfo.so\nleak:libncursesw.so\n";
}

namespace vestrope::platform {
namespace {

const Key kOther = Key::scan(kUnknownScan);

struct NameCase {
  const char* name;
  Key key;
};

TEST(TerminalKeys, KeyNamesGiveTheOldKeyboardsKeys) {
  // The KEY_ names are those of curses; a name such as kEND5 is an extended terminfo one, in which
  // 5 stands for Ctrl. F1 to F10 have the scan codes 59 to 68 in a row, and F11 and F12 do not
  // continue them. Corner keys of the keypad count as the keys printed on them: KEY_A1 is Home,
  // 71, and KEY_C3 is Page Down, 81.
  const NameCase cases[] = {
      {"KEY_F(1)", Key::scan(59)},
      {"KEY_F(5)", Key::scan(63)},
      {"KEY_F(9)", Key::scan(67)},
      {"KEY_F(10)", Key::scan(68)},
      {"KEY_HOME", Key::scan(71)},
      {"KEY_UP", Key::scan(72)},
      {"KEY_PPAGE", Key::scan(73)},
      {"KEY_LEFT", Key::scan(75)},
      {"KEY_RIGHT", Key::scan(77)},
      {"KEY_END", Key::scan(79)},
      {"KEY_DOWN", Key::scan(80)},
      {"KEY_NPAGE", Key::scan(81)},
      {"KEY_IC", Key::scan(82)},
      {"KEY_DC", Key::scan(83)},
      {"KEY_BTAB", Key::scan(15)},
      {"kEND5", Key::scan(117)},
      {"KEY_A1", Key::scan(71)},
      {"KEY_C3", Key::scan(81)},
      {"KEY_FIND", Key::scan(71)},
      {"KEY_SELECT", Key::scan(79)},
      {"KEY_BACKSPACE", Key::character(8)},
      {"KEY_ENTER", Key::character(13)},
      // Keys the old keyboard did not have, or that the program does not take.
      {"KEY_F(11)", kOther},
      {"KEY_F(12)", kOther},
      {"kLFT5", kOther},
      {"kRIT5", kOther},
      {"kHOM5", kOther},
      {"kDC5", kOther},
      {"KEY_SLEFT", kOther},
      {"KEY_SEND", kOther},
      {"KEY_B2", kOther},
      {"", kOther},
  };
  for (const NameCase& c : cases) EXPECT_EQ(keyOfName(c.name), c.key) << c.name;
}

struct CharacterCase {
  char32_t character;
  Key key;
};

TEST(TerminalKeys, CharactersGiveTheirCodePage437Codes) {
  // Codes below 128 stay as they are, apart from DEL, which becomes Backspace, and NUL. Others are
  // looked up in code page 437, so U+00FC gives 0x81. U+263A is the glyph of code 1 there, but
  // code 1 from a keyboard is already Ctrl-A, so it is refused.
  const CharacterCase cases[] = {
      {U'a', Key::character('a')},
      {U'C', Key::character('C')},
      {U';', Key::character(';')},
      {U' ', Key::character(' ')},
      {13, Key::character(13)},
      {9, Key::character(9)},
      {27, Key::character(27)},
      {8, Key::character(8)},
      {127, Key::character(8)},
      {1, Key::character(1)},
      {U'\u00FC', Key::character(0x81)},
      {U'\u00E9', Key::character(0x82)},
      {U'\u00DF', Key::character(0xE1)},
      {U'\u2554', Key::character(0xC9)},
      {U'\u00A0', Key::character(0xFF)},
      // NUL would read as the first half of an extended key; the others
      // have no code page 437 code a keyboard gives.
      {0, kOther},
      {U'\u20AC', kOther},
      {U'\u263A', kOther},
      {U'\u4E2D', kOther},
  };
  for (const CharacterCase& c : cases) {
    // A char32_t cannot be written to a narrow stream as it is, so the message shows its number.
    EXPECT_EQ(keyOfCharacter(c.character), c.key) << static_cast<unsigned>(c.character);
  }
}

struct AltCase {
  char32_t character;
  Key key;
};

TEST(TerminalKeys, AltWithALetterOrDigitGivesTheOldKeyboardsScanCode) {
  // The codes follow the rows of the keyboard: q to p are 16 to 25, a to l 30 to 38 and z to m 44
  // to 50. The digits run from 120 for 1 to 128 for 9, with 0 last at 129. Upper and lower case
  // give the same key. The low byte of U+0151 is 0x51, the letter Q, so a lookup that cut the
  // character to one byte would wrongly find Alt-Q.
  const AltCase cases[] = {
      {U'q', Key::scan(16)},
      {U'p', Key::scan(25)},
      {U'a', Key::scan(30)},
      {U'l', Key::scan(38)},
      {U'z', Key::scan(44)},
      {U'm', Key::scan(50)},
      {U'x', Key::scan(45)},
      {U'X', Key::scan(45)},
      {U'O', Key::scan(24)},
      {U'1', Key::scan(120)},
      {U'9', Key::scan(128)},
      {U'0', Key::scan(129)},
      // Everything else is a key the program refuses, never an Esc.
      {U'-', kOther},
      {U'=', kOther},
      {U'[', kOther},
      {U';', kOther},
      {U' ', kOther},
      {13, kOther},
      {127, kOther},
      {0, kOther},
      {U'\u00FC', kOther},
      {U'\u0151', kOther},
  };
  for (const AltCase& c : cases) {
    EXPECT_EQ(keyOfAlt(c.character), c.key) << static_cast<unsigned>(c.character);
  }
}

// The machine on a pipe: bytes written to it arrive as a terminal's keys.
class PipeTerminal {
 public:
  // A pipe has no window size, so LINES and COLUMNS supply it. They must be set before the machine
  // is made, as ncurses reads them when it starts. They stay set for the whole process, which is
  // why each terminal sets both again.
  explicit PipeTerminal(const char* terminalType, const char* rows = "25") {
    setenv("LINES", rows, 1);
    setenv("COLUMNS", "80", 1);
    int fds[2];
    // On failure the members keep their empty values and ready() is false.
    if (pipe(fds) != 0) return;
    // From here the stream owns the read end, and fclose closes it; the write end stays a bare
    // descriptor.
    input_ = fdopen(fds[0], "r");
    writeEnd_ = fds[1];
    output_ = std::tmpfile();
    machine_ = makeTerminalMachine(output_, input_, terminalType);
  }
  ~PipeTerminal() {
    // The machine was given both streams, so it has to go before they are closed. Left to the
    // member's own destructor, it would go only after this body had run.
    machine_.reset();
    if (writeEnd_ >= 0) close(writeEnd_);
    if (input_) std::fclose(input_);
    if (output_) std::fclose(output_);
  }
  // May be called only when ready() is true, as the pointer is not checked here.
  Machine& machine() { return *machine_; }
  bool ready() const { return machine_ != nullptr; }
  // One write keeps the bytes together, which the tests of Alt keys and sequences rely on. A
  // failed ASSERT leaves this function only, not the test that called it.
  void send(std::string_view bytes) {
    ASSERT_EQ(write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // With the write end closed, the reader meets the end of input once it has taken the bytes still
  // in the pipe. The -1 keeps the destructor from closing the descriptor a second time.
  void hangUp() {
    close(writeEnd_);
    writeEnd_ = -1;
  }
  // Everything the machine has written to the terminal so far.
  std::string output() {
    // The machine writes to this same file, so the reading must go on to the end: that leaves the
    // file position behind the last byte, where later output belongs.
    std::fflush(output_);
    std::string text;
    std::rewind(output_);
    // An int, so that a byte 0xFF can be told from EOF.
    int c;
    while ((c = std::fgetc(output_)) != EOF) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
  int writeEnd_ = -1;
  std::unique_ptr<Machine> machine_;
};

struct SequenceCase {
  const char* sequence;
  Key key;
};

// All cases share one terminal, so bytes left over from one sequence would turn up as a wrong key
// in the next case.
void expectKeys(const char* terminalType, std::initializer_list<SequenceCase> cases) {
  PipeTerminal terminal(terminalType);
  ASSERT_TRUE(terminal.ready()) << terminalType;
  for (const SequenceCase& c : cases) {
    terminal.send(c.sequence);
    // The message leaves out the first byte, as an Esc would act on the terminal that shows it. No
    // sequence may be empty, or the pointer would pass the end of the literal.
    EXPECT_EQ(terminal.machine().waitKey(), c.key) << terminalType << " " << c.sequence + 1;
  }
}

TEST(TerminalKeys, TmuxSequencesArriveAsTheOldKeys) {
  // In Esc [ 1 ; 5 F the 5 stands for Ctrl and F for End, which gives 117. Esc O u is the 5 of the
  // keypad and comes as a plain character. The bytes 303 274 are U+00FC in UTF-8; they must be
  // joined to one character before the lookup gives 0x81.
  expectKeys("tmux-256color", {
                                  {"\033OP", Key::scan(59)},
                                  {"\033[20~", Key::scan(67)},
                                  {"\033[21~", Key::scan(68)},
                                  {"\033[1~", Key::scan(71)},
                                  {"\033[4~", Key::scan(79)},
                                  {"\033OA", Key::scan(72)},
                                  {"\033OD", Key::scan(75)},
                                  {"\033[5~", Key::scan(73)},
                                  {"\033[6~", Key::scan(81)},
                                  {"\033[2~", Key::scan(82)},
                                  {"\033[3~", Key::scan(83)},
                                  {"\033[Z", Key::scan(15)},
                                  {"\033[1;5F", Key::scan(117)},
                                  {"\033[1;5D", kOther},
                                  {"\033[1;2A", kOther},
                                  {"\033[3;5~", kOther},
                                  {"\033[23~", kOther},
                                  {"\033Ou", Key::character('5')},
                                  {"\033OM", Key::character(13)},
                                  {"\r", Key::character(13)},
                                  {"\t", Key::character(9)},
                                  {"\177", Key::character(8)},
                                  {"\303\274", Key::character(0x81)},
                                  {"C", Key::character('C')},
                              });
}

TEST(TerminalKeys, CtrlEndIsKnownWhereTheTerminalEntryLacksIt) {
  // Home and End also differ between the types: here xterm has Esc O H and Esc O F where vt220 has
  // Esc [ 1 ~ and Esc [ 4 ~.
  expectKeys("screen", {{"\033[1;5F", Key::scan(117)}, {"\033[4~", Key::scan(79)}});
  expectKeys("xterm-256color",
             {{"\033[1;5F", Key::scan(117)}, {"\033OH", Key::scan(71)}, {"\033OF", Key::scan(79)}});
  expectKeys("vt220", {{"\033[1~", Key::scan(71)}, {"\033[4~", Key::scan(79)}});
}

TEST(TerminalKeys, FunctionKeysOfTheCommonTerminalsWorkWhateverTheTerminalType) {
  // F1 to F5 stand here in more than one form, F1 as Esc O P, Esc [ 1 1 ~ and Esc [ [ A. Each form
  // must work under each type below, even where that type's own entry names a different one.
  const std::pair<const char*, int> sequences[] = {
      {"\033OP", 1},   {"\033OQ", 2},   {"\033OR", 3},   {"\033OS", 4},   {"\033[15~", 5},
      {"\033[17~", 6}, {"\033[18~", 7}, {"\033[19~", 8}, {"\033[20~", 9}, {"\033[21~", 10},
      {"\033[11~", 1}, {"\033[12~", 2}, {"\033[13~", 3}, {"\033[14~", 4}, {"\033[[A", 1},
      {"\033[[B", 2},  {"\033[[C", 3},  {"\033[[D", 4},  {"\033[[E", 5},
  };
  for (const char* type : {"vt100", "vt220", "linux", "xterm", "rxvt", "tmux-256color"}) {
    PipeTerminal terminal(type);
    ASSERT_TRUE(terminal.ready()) << type;
    for (const auto& [sequence, number] : sequences) {
      terminal.send(sequence);
      // F1 has scan code 59, so the key's number is added to 58: F10 gives 68.
      EXPECT_EQ(terminal.machine().waitKey(), Key::scan(static_cast<std::uint8_t>(58 + number)))
          << type << " " << sequence + 1;
    }
  }
}

TEST(TerminalKeys, EscWithACharacterInTheSameReadIsOneAltKey) {
  // An octal escape ends after three digits, so "\0331" is Esc and then the character 1. Esc O
  // with nothing after it is Alt-O, 24, while Esc O ~ is a whole sequence and refused. The a at
  // the end shows that the refused sequences left no characters behind.
  expectKeys("tmux-256color", {
                                  {"\033x", Key::scan(45)},
                                  {"\0331", Key::scan(120)},
                                  {"\033O", Key::scan(24)},
                                  {"\033-", kOther},
                                  {"\033[", kOther},
                                  {"\033\303\274", kOther},
                                  // A sequence no entry names is refused as one key.
                                  {"\033[99~", kOther},
                                  {"\033O~", kOther},
                                  {"a", Key::character('a')},
                              });
}

// The second Esc begins the sequence of the key pressed with Alt, so the whole must not fall apart
// into Esc and an arrow key. The x at the end would come out wrong if a part had been left over.
TEST(TerminalKeys, AltWithAKeyOfManyCharactersIsOneRefusedKey) {
  // Alt-Up, Alt-F1 and Alt-Esc as tmux and xterm send them.
  expectKeys("tmux-256color", {
                                  {"\033\033[A", kOther},
                                  {"\033\033OP", kOther},
                                  {"\033\033", kOther},
                                  {"\033[1;3A", kOther},
                                  {"x", Key::character('x')},
                              });
}

TEST(TerminalKeys, ALoneEscIsEsc) {
  PipeTerminal terminal("tmux-256color");
  ASSERT_TRUE(terminal.ready());
  terminal.send("\033");
  EXPECT_EQ(terminal.machine().waitKey(), Key::character(27));
  // Sent only after the Esc has been returned; in the same read the two bytes would be Alt-x.
  terminal.send("x");
  EXPECT_EQ(terminal.machine().waitKey(), Key::character('x'));
}

TEST(TerminalKeys, AnExtendedKeyReadsAsZeroAndItsScanCode) {
  PipeTerminal terminal("tmux-256color");
  ASSERT_TRUE(terminal.ready());
  // Two keys in one write: Ctrl-Left, which is refused, and F9 with scan code 67. Each takes two
  // calls of waitChar, so the scan code has to be kept from one call to the next.
  terminal.send("\033[1;5D\033[20~");
  EXPECT_EQ(terminal.machine().waitChar(), 0);
  EXPECT_EQ(terminal.machine().waitChar(), kUnknownScan);
  EXPECT_EQ(terminal.machine().waitChar(), 0);
  EXPECT_EQ(terminal.machine().waitChar(), 67);
}

TEST(TerminalKeys, PollingFindsNothingWithoutAKeyAndTheKeyAfterwards) {
  PipeTerminal terminal("tmux-256color");
  ASSERT_TRUE(terminal.ready());
  EXPECT_EQ(terminal.machine().pollKey(), std::nullopt);
  terminal.send("a");
  // Stays empty if none of the thousand polls finds the key, so the test fails instead of hanging.
  std::optional<Key> key;
  // The byte is in the pipe already; a poll may come before ncurses reads it.
  for (int i = 0; i < 1000 && !key; ++i) key = terminal.machine().pollKey();
  EXPECT_EQ(key, Key::character('a'));
}

TEST(TerminalKeys, TheEndOfInputClosesTheKeyboard) {
  PipeTerminal terminal("tmux-256color");
  ASSERT_TRUE(terminal.ready());
  terminal.send("a");
  terminal.hangUp();
  // A key sent before the hang-up is still delivered; the exception comes with the next wait.
  EXPECT_EQ(terminal.machine().waitKey(), Key::character('a'));
  EXPECT_THROW(terminal.machine().waitKey(), KeyboardClosed);
}

TEST(TerminalKeys, AnUnknownTerminalTypeGivesNoMachine) {
  PipeTerminal terminal("no-such-terminal-type");
  EXPECT_FALSE(terminal.ready());
}

TEST(TerminalPresenter, ControlBytesReachTheTerminalAsGlyphsOnly) {
  PipeTerminal terminal("tmux-256color");
  ASSERT_TRUE(terminal.ready());
  Screen& screen = terminal.machine().screen();
  std::string bytes;
  // Codes 0 to 31 and 127 make 33 characters, which fit in one row. Code page 437 has glyphs for
  // them: the first search below is for codes 1, 2 and 3, the second for 30, 31 and 127.
  for (int b = 0; b < 32; ++b) bytes.push_back(static_cast<char>(b));
  bytes.push_back('\x7f');
  // The low half, 12, is bright red and the high half, 1, is blue.
  screen.setAttribute(0x1C);
  screen.moveCursor(3, 1);
  screen.write(bytes);
  // What was written at the start is cut off by this size. The x is sent only to let waitKey
  // return once it has drawn the screen.
  const std::size_t before = terminal.output().size();
  terminal.send("x");
  terminal.machine().waitKey();
  const std::string shown = terminal.output().substr(before);
  EXPECT_NE(shown.find("\u263A\u263B\u2665"), std::string::npos);
  EXPECT_NE(shown.find("\u25B2\u25BC\u2302"), std::string::npos);
  for (char c : shown) {
    // Where char is signed, the UTF-8 bytes of the glyphs are negative and would pass for control
    // bytes without this cast.
    const auto byte = static_cast<unsigned char>(c);
    // Escape sequences, the cursor movements ncurses makes itself and the
    // shift-in that ends this terminal's attribute reset are all that may
    // be below 0x20.
    if (byte < 0x20) {
      EXPECT_TRUE(byte == 0x1B || byte == '\r' || byte == '\n' || byte == '\b' || byte == 0x0F)
          << +byte;
    }
  }
  // Bright red on blue.
  EXPECT_NE(shown.find("\033[91m"), std::string::npos);
  // The terminal numbers its colours differently from the attribute: blue is 1 in 0x1C but 4 here,
  // and red is 4 there but 1 here.
  EXPECT_NE(shown.find("\033[44m"), std::string::npos);
}

TEST(TerminalPresenter, AnEightColourTerminalShowsBrightColoursBold) {
  PipeTerminal console("linux");
  ASSERT_TRUE(console.ready());
  Screen& screen = console.machine().screen();
  screen.setAttribute(0x1C);
  screen.moveCursor(2, 1);
  screen.write("red on blue");
  const std::size_t before = console.output().size();
  console.send("x");
  console.machine().waitKey();
  const std::string shown = console.output().substr(before);
  EXPECT_NE(shown.find("red on blue"), std::string::npos);
  // Eight colours leave no code for bright red, so it is split into red, 31, and bold for the
  // bright bit.
  EXPECT_NE(shown.find("\033[31m"), std::string::npos);
  EXPECT_NE(shown.find("\033[44m"), std::string::npos);
  // Bold, by itself or within the terminal's attribute setting.
  const std::string lead = shown.substr(0, shown.find("red on blue"));
  EXPECT_TRUE(lead.find("\033[1m") != std::string::npos || lead.find(";1m") != std::string::npos)
      << lead;
}

TEST(TerminalPresenter, AMonochromeTerminalShowsFieldsReversedOnAPlainScreen) {
  PipeTerminal vt100("vt100");
  ASSERT_TRUE(vt100.ready());
  Screen& screen = vt100.machine().screen();
  // 0x17 is light grey on blue, the ground of the screen, and 0x4F below is bright white on red, a
  // field. Without colours the first must come out plain and the second reversed.
  screen.setAttribute(0x17);
  screen.clear();
  screen.moveCursor(3, 1);
  screen.write("label");
  screen.setAttribute(0x4F);
  screen.moveCursor(3, 10);
  screen.write("FIELD");
  const std::size_t before = vt100.output().size();
  vt100.send("x");
  vt100.machine().waitKey();
  const std::string shown = vt100.output().substr(before);
  // The last attribute setting before the text.
  const auto attributesBefore = [&](const char* text) {
    const std::size_t at = shown.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    std::string last;
    // Visits each Esc [ before the text and looks past its digits and semicolons for the closing
    // letter. Only an m sets attributes, so a cursor movement such as Esc [ 3 ; 1 0 H leaves last
    // as it was.
    for (std::size_t start = shown.find("\033["); start < at && start != std::string::npos;
         start = shown.find("\033[", start + 1)) {
      const std::size_t end = shown.find_first_not_of("0123456789;", start + 2);
      if (end != std::string::npos && shown[end] == 'm')
        last = shown.substr(start, end - start + 1);
    }
    return last;
  };
  const std::string field = attributesBefore("FIELD");
  // 7 is the code for reverse; it may stand first or later in the list.
  EXPECT_TRUE(field.find(";7") != std::string::npos || field.find("[7") != std::string::npos)
      << field;
  const std::string label = attributesBefore("label");
  // Plain text has no 7 in its setting, and an empty string, when nothing was set before it,
  // passes as well.
  EXPECT_EQ(label.find('7'), std::string::npos) << label;
}

TEST(TerminalSizeNotice, CtrlCLeavesWhileTheWindowIsTooSmallAndIsAKeyOtherwise) {
  PipeTerminal small("tmux-256color", "24");
  ASSERT_TRUE(small.ready());
  // The notice, and once the request for the size the screen needs.
  const std::string shown = small.output();
  EXPECT_NE(shown.find("or press Ctrl-C to leave"), std::string::npos) << shown;
  // The two positions agree when the request stands there once, but also when it is missing and
  // both are npos; the next check rules that out.
  EXPECT_EQ(shown.find("\033[8;25;80t"), shown.rfind("\033[8;25;80t"));
  EXPECT_NE(shown.find("\033[8;25;80t"), std::string::npos);
  // While the notice stands, the x is passed over and not returned as a key; the Ctrl-C after it
  // then throws.
  small.send("x\003");
  EXPECT_THROW(small.machine().waitKey(), LeftAtSizeNotice);

  PipeTerminal fitting("tmux-256color");
  ASSERT_TRUE(fitting.ready());
  // At the full 25 rows the same byte is an ordinary key with code 3.
  fitting.send("\003");
  EXPECT_EQ(fitting.machine().waitKey(), Key::character(3));
  EXPECT_EQ(fitting.output().find("\033[8;25;80t"), std::string::npos);
}

TEST(TerminalTone, TheBellAndOnTheLinuxConsoleItsPitchAndLength) {
  PipeTerminal console("linux");
  ASSERT_TRUE(console.ready());
  // The console takes the pitch in hertz after 10 and the length in milliseconds after 11; a
  // length of 2 becomes 2 times 55, or 110.
  console.machine().tone(800, 2);
  const std::string sounded = console.output();
  const std::size_t setting = sounded.find("\033[10;800]\033[11;110]");
  ASSERT_NE(setting, std::string::npos);
  // The search starts at the setting, since the bell must ring after it to sound with that pitch.
  EXPECT_NE(sounded.find('\a', setting), std::string::npos);

  PipeTerminal tmux("tmux-256color");
  ASSERT_TRUE(tmux.ready());
  tmux.machine().tone(800, 2);
  EXPECT_NE(tmux.output().find('\a'), std::string::npos);
  // Other terminals get the bell alone, without the console's own sequences.
  EXPECT_EQ(tmux.output().find("\033[10;800]"), std::string::npos);
}

}  // namespace
}  // namespace vestrope::platform
