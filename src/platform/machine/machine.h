#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/screen.h"

namespace vestrope::platform {

// A key as the old keyboard gave it: an ordinary character code, or an
// extended key known by its scan code (F1 is 59, F10 68, Del 83).
struct Key {
  bool extended = false;
  std::uint8_t code = 0;

  static constexpr Key character(std::uint8_t code) { return Key{false, code}; }
  static constexpr Key scan(std::uint8_t code) { return Key{true, code}; }
  bool operator==(const Key&) const = default;
  // The Esc key; never an extended key that shares its code.
  constexpr bool isEsc() const;
};

// Scan codes of the extended keys the program knows.
namespace scan {
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kF4 = 62;
inline constexpr std::uint8_t kF5 = 63;
inline constexpr std::uint8_t kF6 = 64;
inline constexpr std::uint8_t kF7 = 65;
inline constexpr std::uint8_t kF8 = 66;
inline constexpr std::uint8_t kF9 = 67;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlEnd = 117;
}  // namespace scan

// Character codes of the ordinary keys the program knows.
namespace keys {
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;
}  // namespace keys

constexpr bool Key::isEsc() const { return !extended && code == keys::kEsc; }

struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Thrown by a keyboard that can give no more keys: the terminal has gone
// away, or a test's script of keys has run out.
class KeyboardClosed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The machine the program runs on: the text screen, the keyboard, the
// tone, the clock and the start of another program of the suite. Files and
// devices are in platform/file_table.h. There are two machines: the terminal
// (platform/terminal) and the in-memory one for tests (platform/fake).
class Machine {
 public:
  virtual ~Machine() = default;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Waits for one key.
  Key waitKey();
  // A key if one is waiting, without waiting.
  std::optional<Key> pollKey();
  // One character, waiting: an extended key gives 0 and, at the next
  // call, its scan code.
  std::uint8_t waitChar();

  // One tone of `frequency` hertz for `ticks` timer ticks (18.2 a second).
  virtual void tone(int frequency, int ticks) = 0;
  virtual DateTime now() = 0;
  // Brings what the user sees up to date with the screen model at once;
  // called before anything that may keep the program waiting (a device
  // that is slow to take bytes), so the user sees what is being waited on.
  virtual void showScreen() {}
  // Starts another program of the suite, by name, in this one's place.
  // Returns false when it could not be started. A machine that can run
  // it without ending this process (the test machine) returns true, and
  // the caller then ends as if it had been replaced.
  virtual bool startProgram(const std::string& name, const std::vector<std::string>& arguments) = 0;

 protected:
  // The next key from the keyboard; nullopt only when not waiting and no
  // key is there.
  virtual std::optional<Key> readKey(bool wait) = 0;

 private:
  Screen screen_;
  std::optional<std::uint8_t> pendingScan_;
};

}  // namespace vestrope::platform
