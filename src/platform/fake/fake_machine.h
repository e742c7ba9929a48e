#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace vestrope::platform {

// The in-memory machine the unit tests run the program on: keys come
// from a script, tones and program starts are recorded, the clock is set
// by the test, and the screen is plain data.
class FakeMachine : public Machine {
 public:
  struct Tone {
    int frequency;
    int ticks;
  };
  struct ProgramStart {
    std::string name;
    std::vector<std::string> arguments;
  };

  // Ordinary keys, one per byte of the text.
  FakeMachine& type(std::string_view text);
  FakeMachine& press(Key key);
  FakeMachine& pressScan(std::uint8_t scanCode) { return press(Key::scan(scanCode)); }
  std::size_t keysLeft() const { return keys_.size(); }

  // Keys that pollKey only sees after this many polls have found nothing:
  // lets a test press a key in the middle of a long run.
  void pressAfterPolls(int polls, Key key);

  const std::vector<Tone>& tones() const { return tones_; }
  void clearTones() { tones_.clear(); }

  void setNow(DateTime now) { now_ = now; }
  DateTime now() override { return now_; }

  void tone(int frequency, int ticks) override { tones_.push_back({frequency, ticks}); }

  // Each start answers with the next of these results; true when none is left.
  void setStartResults(std::vector<bool> results) {
    startResults_ = {results.begin(), results.end()};
  }
  bool startProgram(const std::string& name, const std::vector<std::string>& arguments) override;
  const std::vector<ProgramStart>& programStarts() const { return starts_; }

 protected:
  // Waiting when the script is empty throws KeyboardClosed, which ends a test run.
  std::optional<Key> readKey(bool wait) override;

 private:
  std::deque<Key> keys_;
  std::deque<std::pair<int, Key>> delayed_;
  std::vector<Tone> tones_;
  DateTime now_{1995, 1, 31, 13, 5, 9};
  std::deque<bool> startResults_;
  std::vector<ProgramStart> starts_;
};

}  // namespace vestrope::platform
