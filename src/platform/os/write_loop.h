#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace vestrope::platform {

// How long a device may take no bytes before a write to it fails with
// ETIMEDOUT, as the old machine gave up on a printer that stayed busy.
inline constexpr int kDeviceTimeoutMs = 20000;
// Names a shorter (or longer) device timeout in milliseconds, for tests.
inline constexpr const char* kDeviceTimeoutVariable = "VESTROPE_DEVICE_TIMEOUT_MS";

// What a write does while a device takes no bytes: the hook lets the
// screen be shown first, so the user sees what is being waited on.
struct DeviceWait {
  int timeoutMs = kDeviceTimeoutMs;
  std::function<void()> beforeWait;
};

// Writes all of `bytes` to `fd`, going on after interrupted and partial
// writes; false with the reason in `err`. `written` (when given) is what
// the descriptor took. A device that takes no bytes (its descriptor is
// non-blocking) is waited on for at most the device timeout without
// progress; a noted hang-up ends the wait and the retries at once.
bool writeAll(int fd, std::string_view bytes, int& err, std::size_t* written = nullptr,
              const DeviceWait* wait = nullptr);

}  // namespace vestrope::platform
