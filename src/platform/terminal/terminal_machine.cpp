#include "platform/terminal/terminal_machine.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/os/signals.h"
#include "platform/terminal/cell_drawing.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/program_start.h"
#include "platform/terminal/signal_rescue.h"
#include "platform/terminal/size_notice.h"

// ncurses' own names that the code below must not meet as macros.
#undef clear
#undef erase
#undef move
#undef refresh
#undef timeout

namespace vestrope::platform {

namespace {

using Clock = std::chrono::steady_clock;

// While a command runs the screen is shown at most this often, so that a
// long export or listing is not held up by the terminal.
constexpr auto kPresentInterval = std::chrono::milliseconds(33);
// A poll for a key reads the terminal about this often, or every
// kPollsSkipped polls when they come faster: a loop that polls once per
// person then makes a few system calls a millisecond, not one a person,
// and an Esc is still seen within a millisecond.
constexpr auto kTerminalPollInterval = std::chrono::milliseconds(1);
constexpr int kPollsSkipped = 128;

constexpr double kTicksPerSecond = 18.2;
// The Linux console's bell back at its own pitch and length.
constexpr const char* kDefaultBell = "\033[10]\033[11]";

// A lone Esc is Esc after this long; the default waits a second.
constexpr int kEscDelayMs = 25;

constexpr std::size_t kKeysHeld = 15;

// What leaves the program while the size notice shows (raw mode: Ctrl-C
// arrives as its character).
constexpr Key kCtrlC = Key::character(3);

// Codes for the key sequences defined here where the terminal's entry
// lacks them; far above the codes ncurses hands out itself.
constexpr int kOwnCtrlEnd = 0x7100;
constexpr int kOwnOtherKey = 0x7101;
constexpr int kOwnKeypadBase = 0x7200;

// The common terminals' F-keys, and the xterm sequences for keys with
// Shift, Alt or Ctrl, which not every terminfo entry names: Ctrl-End must
// arrive as Ctrl-End, and the others as one refused key rather than as Esc
// and a run of characters.
void defineModifiedKeys(std::unordered_map<int, std::string>& names,
                        std::unordered_map<int, char32_t>& keypad) {
  auto define = [&](const std::string& sequence, int code) {
    if (key_defined(sequence.c_str()) == 0) define_key(sequence.c_str(), code);
  };
  for (const FunctionKeySequence& key : fallbackFunctionKeys()) {
    define(std::string(key.sequence), KEY_F0 + key.number);
  }
  names[kOwnCtrlEnd] = "kEND5";
  names[kOwnOtherKey] = "";
  define("\033[1;5F", kOwnCtrlEnd);
  define("\033[4;5~", kOwnCtrlEnd);
  define("\033[8^", kOwnCtrlEnd);
  for (int modifier = 2; modifier <= 8; ++modifier) {
    for (char final : std::string("ABCDFHPQRS")) {
      define("\033[1;" + std::to_string(modifier) + final, kOwnOtherKey);
    }
    for (int number : {2, 3, 5, 6, 15, 17, 18, 19, 20, 21, 23, 24}) {
      define("\033[" + std::to_string(number) + ";" + std::to_string(modifier) + "~", kOwnOtherKey);
    }
  }
  // The numeric keypad in application mode gives its characters, as with
  // Num Lock on.
  const std::string keypadFinals = "pqrstuvwxynjkmoXlM";
  const std::u32string keypadCharacters = U"0123456789.*+-/=,\r";
  for (std::size_t i = 0; i < keypadFinals.size(); ++i) {
    const int code = kOwnKeypadBase + static_cast<int>(i);
    keypad[code] = keypadCharacters[i];
    define(std::string("\033O") + keypadFinals[i], code);
  }
}

// Wide characters need a UTF-8 character type; only LC_CTYPE is taken
// from the environment, so numbers are still written the same everywhere.
void chooseLocale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

class TerminalMachine final : public Machine, private ScreenObserver {
 public:
  TerminalMachine() = default;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  bool open(std::FILE* output, std::FILE* input, const char* terminalType) {
    chooseLocale();
    output_ = output;
    termios shellModes{};
    const bool haveShellModes = ::tcgetattr(fileno(input), &shellModes) == 0;
    terminal_ = newterm(terminalType, output, input);
    if (terminal_ == nullptr) return false;
    set_term(terminal_);
    linuxConsole_ = std::strncmp(termname(), "linux", 5) == 0;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(kEscDelayMs);
    defineModifiedKeys(ownKeyNames_, keypadCharacters_);
    chooseColours();

    armSignalRescue(fileno(output), fileno(input), haveShellModes ? &shellModes : nullptr);

    screen().setObserver(this);
    opened_ = true;
    present();
    // Many terminals take the window to the size asked for (xterm, VTE,
    // PuTTY with its setting); the others ignore the request.
    if (!fitted_) {
      sendDirect("\033[8;" + std::to_string(Screen::kRows) + ";" +
                 std::to_string(Screen::kColumns) + "t");
    }
    return true;
  }

  ~TerminalMachine() override {
    screen().setObserver(nullptr);
    if (terminal_ == nullptr) return;
    if (opened_) disarmSignalRescue();
    // The console's own bell again for whatever runs next.
    if (bellChanged_) sendDirect(kDefaultBell);
    endwin();
    delscreen(terminal_);
  }

  void tone(int frequency, int ticks) override {
    // The bell comes with the screen as it is now.
    if (dirty()) present();
    if (linuxConsole_ && frequency > 0 && ticks > 0) {
      // The Linux console can sound the tone's own pitch and length.
      const long milliseconds = std::lround(ticks * 1000.0 / kTicksPerSecond);
      const std::string setting =
          "\033[10;" + std::to_string(frequency) + "]\033[11;" + std::to_string(milliseconds) + "]";
      sendDirect(setting);
      bellChanged_ = true;
    }
    beep();
  }

  void showScreen() override {
    if (dirty()) present();
  }

  DateTime now() override {
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  bool startProgram(const std::string& name, const std::vector<std::string>& arguments) override {
    const char* searchPath = std::getenv("PATH");
    std::optional<std::filesystem::path> path =
        findSuiteProgram(name, searchPath ? searchPath : "/usr/bin:/bin");
    if (!path) return false;

    std::vector<std::string> words;
    words.push_back(path->string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // A program told to end starts no other.
    if (hangUpNoted()) return false;

    present();
    if (bellChanged_) sendDirect(kDefaultBell);
    bellChanged_ = false;
    endwin();
    std::fflush(nullptr);
    ::execv(path->c_str(), argv.data());

    // Still here: the program could not be started. Take the terminal
    // back and show the screen again from the model.
    wrefresh(stdscr);
    clearok(curscr, TRUE);
    present();
    return false;
  }

 protected:
  std::optional<Key> readKey(bool wait) override {
    if (dirty() && (wait || due())) present();
    for (;;) {
      // Keys pressed while the window is too small to show the screen
      // wait, in their order, until it shows again: nothing happens that
      // the user cannot see.
      if (fitted_ && !keys_.empty()) {
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
      }
      if (!wait) {
        // After a poll that found nothing, the terminal is asked again a
        // millisecond or kPollsSkipped polls later, whichever comes first;
        // after one that found something, at once, so that keys typed
        // ahead can all be taken (and dropped).
        const Clock::time_point now = Clock::now();
        if (lastPollEmpty_ && now - lastTerminalPoll_ < kTerminalPollInterval &&
            ++pollsSkipped_ < kPollsSkipped)
          return std::nullopt;
        lastTerminalPoll_ = now;
        pollsSkipped_ = 0;
      }
      lastPollEmpty_ = !readTerminal(wait);
      if (lastPollEmpty_) return std::nullopt;
    }
  }

 private:
  // Takes what the terminal sends next into keys_, or shows the screen
  // anew after a resize. False when a poll finds nothing.
  bool readTerminal(bool wait) {
    wtimeout(stdscr, wait ? -1 : 0);
    KeyInput input;
    for (;;) {
      wint_t character = 0;
      errno = 0;
      const int result = wget_wch(stdscr, &character);
      if (hangUpNoted()) throw KeyboardClosed("the terminal has hung up");
      if (result == ERR) {
        if (!wait) return false;
        if (errno == EINTR) continue;
        throw KeyboardClosed("the keyboard has closed");
      }
      if (result == KEY_CODE_YES && character == KEY_MOUSE) continue;
      input = inputOf(result, character);
      break;
    }
    KeyOutput out;
    parser_.feed(input, out);
    // What already follows an Esc is read with it, without waiting.
    if (parser_.midKey()) wtimeout(stdscr, 0);
    while (parser_.midKey()) {
      wint_t next = 0;
      const int result = wget_wch(stdscr, &next);
      if (result == KEY_CODE_YES && next == KEY_MOUSE) continue;
      parser_.feed(result == ERR ? KeyInput::nothingYet() : inputOf(result, next), out);
    }
    for (const Key& key : out.keys) hold(key);
    if (out.resized) present();
    return true;
  }

  KeyInput inputOf(int result, wint_t code) const {
    if (result != KEY_CODE_YES) return KeyInput::ofCharacter(static_cast<char32_t>(code));
    if (code == KEY_RESIZE) return KeyInput::resized();
    auto keypad = keypadCharacters_.find(static_cast<int>(code));
    if (keypad != keypadCharacters_.end()) return KeyInput::ofKey(keyOfCharacter(keypad->second));
    return KeyInput::ofKey(keyOfName(nameOfCode(static_cast<int>(code))));
  }

  // The old keyboard held 15 keys and beeped at the next.
  void hold(Key key) {
    if (!fitted_ && key == kCtrlC) {
      throw LeftAtSizeNotice("left with Ctrl-C while the window was too small");
    }
    if (keys_.size() < kKeysHeld) {
      keys_.push_back(key);
    } else {
      beep();
    }
  }

  void screenChanged() override {
    if (due()) present();
  }

  // Bytes for the terminal that ncurses has no capability for; everything
  // ncurses wrote before them has gone out already.
  void sendDirect(const std::string& bytes) {
    std::fputs(bytes.c_str(), output_);
    std::fflush(output_);
  }

  bool dirty() const { return screen().changeCount() != presentedChange_; }
  bool due() const { return Clock::now() - lastPresent_ >= kPresentInterval; }

  std::string nameOfCode(int code) const {
    auto own = ownKeyNames_.find(code);
    if (own != ownKeyNames_.end()) return own->second;
    const char* name = keyname(code);
    return name ? name : "";
  }

  void chooseColours() {
    palette_ = Palette::kNone;
    if (has_colors() && start_color() == OK) {
      if (COLORS >= 16 && COLOR_PAIRS >= pairCount(Palette::kSixteen)) {
        palette_ = Palette::kSixteen;
      } else if (COLORS >= 8 && COLOR_PAIRS >= pairCount(Palette::kEight)) {
        palette_ = Palette::kEight;
      }
    }
    if (palette_ == Palette::kNone) return;
    assume_default_colors(pairForeground(palette_, 0), pairBackground(palette_, 0));
    for (int pair = 1; pair < pairCount(palette_); ++pair) {
      init_pair(static_cast<short>(pair), static_cast<short>(pairForeground(palette_, pair)),
                static_cast<short>(pairBackground(palette_, pair)));
    }
  }

  void setCursor(bool visible) {
    if (cursorShown_ && *cursorShown_ == visible) return;
    curs_set(visible ? 1 : 0);
    cursorShown_ = visible;
  }

  void present() {
    presentedChange_ = screen().changeCount();
    lastPresent_ = Clock::now();
    const bool fits = LINES >= Screen::kRows && COLS >= Screen::kColumns;
    if (!fits || !fitted_) werase(stdscr);
    fitted_ = fits;
    if (!fits) {
      const std::vector<std::string> notice = sizeNoticeWithWayOut(COLS, LINES);
      for (std::size_t line = 0; line < notice.size(); ++line) {
        mvwaddnstr(stdscr, static_cast<int>(line), 0, notice[line].c_str(), COLS);
      }
      setCursor(false);
      wnoutrefresh(stdscr);
      doupdate();
      return;
    }
    const int common = palette_ == Palette::kNone ? commonBackgroundOf(screen()) : 0;
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= Screen::kColumns; ++column) {
        draw(row, column, lookOf(screen().cell(row, column), palette_, common));
      }
    }
    if (screen().cursorVisible()) {
      const int column = std::min(screen().cursorColumn(), Screen::kColumns);
      wmove(stdscr, screen().cursorRow() - 1, column - 1);
      setCursor(true);
    } else {
      setCursor(false);
    }
    wnoutrefresh(stdscr);
    doupdate();
  }

  void draw(int row, int column, const CellLook& look) {
    wchar_t text[2] = {drawableGlyph(look.glyph), L'\0'};
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.blink) attributes |= A_BLINK;
    if (look.reverse) attributes |= A_REVERSE;
    cchar_t cell;
    setcchar(&cell, text, attributes, look.pair, nullptr);
    // The last cell of the terminal cannot be written without the cursor
    // leaving it; ncurses says so with ERR, and the cell is drawn anyway.
    mvwadd_wch(stdscr, row - 1, column - 1, &cell);
  }

  SCREEN* terminal_ = nullptr;
  std::FILE* output_ = nullptr;
  bool opened_ = false;
  bool linuxConsole_ = false;
  bool bellChanged_ = false;
  Palette palette_ = Palette::kNone;
  std::unordered_map<int, std::string> ownKeyNames_;
  std::unordered_map<int, char32_t> keypadCharacters_;
  std::uint64_t presentedChange_ = ~std::uint64_t{0};
  Clock::time_point lastPresent_{};
  Clock::time_point lastTerminalPoll_{};
  bool lastPollEmpty_ = false;
  int pollsSkipped_ = 0;
  bool fitted_ = false;
  std::optional<bool> cursorShown_;
  std::deque<Key> keys_;
  KeyParser parser_;
};

}  // namespace

std::unique_ptr<Machine> makeTerminalMachine() {
  return makeTerminalMachine(stdout, stdin, nullptr);
}

std::unique_ptr<Machine> makeTerminalMachine(std::FILE* output, std::FILE* input,
                                             const char* terminalType) {
  auto machine = std::make_unique<TerminalMachine>();
  if (!machine->open(output, input, terminalType)) return nullptr;
  return machine;
}

}  // namespace vestrope::platform
