#include "platform/machine/machine.h"

namespace vestrope::platform {

Key Machine::waitKey() {
  if (pendingScan_) {
    // The second half of an extended key read one character at a time.
    Key key = Key::character(*pendingScan_);
    pendingScan_.reset();
    return key;
  }
  return *readKey(true);
}

std::optional<Key> Machine::pollKey() {
  if (pendingScan_) return waitKey();
  return readKey(false);
}

std::uint8_t Machine::waitChar() {
  if (pendingScan_) {
    std::uint8_t code = *pendingScan_;
    pendingScan_.reset();
    return code;
  }
  Key key = *readKey(true);
  if (!key.extended) return key.code;
  pendingScan_ = key.code;
  return 0;
}

}  // namespace vestrope::platform
