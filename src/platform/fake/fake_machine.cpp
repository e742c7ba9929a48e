/*
 * Feeds scripted keys to the program under test and records the programs it starts. readKey takes
 * from keys_ first, in the order type() and press() queued them; a delayed key counts down only on
 * polls made while keys_ is empty.
 */
#include "platform/fake/fake_machine.h"

namespace vestrope::platform {

FakeMachine& FakeMachine::type(std::string_view text) {
  for (char c : text) keys_.push_back(Key::character(static_cast<std::uint8_t>(c)));
  return *this;
}

FakeMachine& FakeMachine::press(Key key) {
  keys_.push_back(key);
  return *this;
}

void FakeMachine::pressAfterPolls(int polls, Key key) { delayed_.push_back({polls, key}); }

std::optional<Key> FakeMachine::readKey(bool wait) {
  if (!wait && keys_.empty() && !delayed_.empty()) {
    // With a count of 3, two polls return nothing and the third returns the key.
    if (--delayed_.front().first > 0) return std::nullopt;
    Key key = delayed_.front().second;
    delayed_.pop_front();
    return key;
  }
  if (keys_.empty()) {
    if (!wait) return std::nullopt;
    // A waiting read takes a delayed key at once, whatever is left of its count.
    if (!delayed_.empty()) {
      Key key = delayed_.front().second;
      delayed_.pop_front();
      return key;
    }
    throw KeyboardClosed("the test's keys have run out");
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool FakeMachine::startProgram(const std::string& name, const std::vector<std::string>& arguments) {
  starts_.push_back({name, arguments});
  if (startResults_.empty()) return true;
  bool result = startResults_.front();
  startResults_.pop_front();
  return result;
}

}  // namespace vestrope::platform
