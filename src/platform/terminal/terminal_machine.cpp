#include "platform/terminal/terminal_machine.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/terminal/cell_look.h"
#include "platform/terminal/key_decoder.h"
#include "platform/signals.h"
#include "platform/terminal/program_start.h"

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

constexpr double kTicksPerSecond = 18.2;
// The Linux console's bell back at its own pitch and length.
constexpr const char* kDefaultBell = "\033[10]\033[11]";

// A lone Esc is Esc after this long; the default waits a second.
constexpr int kEscDelayMs = 25;

// Codes for the key sequences defined here where the terminal's entry
// lacks them; far above the codes ncurses hands out itself.
constexpr int kOwnCtrlEnd = 0x7100;
constexpr int kOwnOtherKey = 0x7101;
constexpr int kOwnKeypadBase = 0x7200;

extern "C" void onHangUp(int) { noteHangUp(); }

// The xterm sequences for keys with Shift, Alt or Ctrl, which not every
// terminfo entry names: Ctrl-End must arrive as Ctrl-End, and the others
// as one refused key rather than as Esc and a run of characters.
void defineModifiedKeys(std::unordered_map<int, std::string>& names,
                        std::unordered_map<int, char32_t>& keypad) {
  auto define = [&](const std::string& sequence, int code) {
    if (key_defined(sequence.c_str()) == 0) define_key(sequence.c_str(), code);
  };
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

    clearHangUp();
    struct sigaction action {};
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a hang-up must end the wait for a key.
    action.sa_flags = 0;
    sigaction(SIGHUP, &action, &oldHangUp_);

    screen().setObserver(this);
    opened_ = true;
    present();
    return true;
  }

  ~TerminalMachine() override {
    screen().setObserver(nullptr);
    if (terminal_ == nullptr) return;
    if (opened_) sigaction(SIGHUP, &oldHangUp_, nullptr);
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
        findProgram(name, ownDirectory(), searchPath ? searchPath : "/usr/bin:/bin");
    if (!path) return false;

    std::vector<std::string> words;
    words.push_back(path->string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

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
    wtimeout(stdscr, wait ? -1 : 0);
    for (;;) {
      wint_t character = 0;
      errno = 0;
      const int result = wget_wch(stdscr, &character);
      if (hangUpNoted()) throw KeyboardClosed("the terminal has hung up");
      if (result == ERR) {
        if (!wait) return std::nullopt;
        if (errno == EINTR) continue;
        throw KeyboardClosed("the keyboard has closed");
      }
      if (result == KEY_CODE_YES) {
        if (character == KEY_RESIZE) {
          present();
          continue;
        }
        if (character == KEY_MOUSE) continue;
        auto keypad = keypadCharacters_.find(static_cast<int>(character));
        if (keypad != keypadCharacters_.end()) return keyOfCharacter(keypad->second);
        return keyOfName(nameOfCode(static_cast<int>(character)));
      }
      return keyOfCharacter(static_cast<char32_t>(character));
    }
  }

 private:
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
      std::string notice = "Make the terminal at least 80 x 25 to see the screen (now " +
                           std::to_string(COLS) + " x " + std::to_string(LINES) + ")";
      mvwaddnstr(stdscr, 0, 0, notice.c_str(), COLS);
      setCursor(false);
      wnoutrefresh(stdscr);
      doupdate();
      return;
    }
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= Screen::kColumns; ++column) {
        draw(row, column, lookOf(screen().cell(row, column), palette_));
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
    wchar_t text[2] = {static_cast<wchar_t>(look.glyph), L'\0'};
    // A glyph the locale shows wider than one cell would push the rest of
    // its row out of place.
    if (::wcwidth(text[0]) != 1) text[0] = L'?';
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
  struct sigaction oldHangUp_ {};
  Palette palette_ = Palette::kNone;
  std::unordered_map<int, std::string> ownKeyNames_;
  std::unordered_map<int, char32_t> keypadCharacters_;
  std::uint64_t presentedChange_ = ~std::uint64_t{0};
  Clock::time_point lastPresent_{};
  bool fitted_ = false;
  std::optional<bool> cursorShown_;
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
