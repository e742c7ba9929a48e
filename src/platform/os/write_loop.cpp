#include "platform/os/write_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/os/signals.h"

namespace vestrope::platform {

namespace {

// A wait on a device is cut into slices, so that a hang-up noted just
// before a slice starts is seen within one slice.
constexpr int kPollSliceMs = 200;

using Clock = std::chrono::steady_clock;

// Waits until the device takes bytes again, at most until `deadline`.
// False, with the reason in err, on the timeout or a hang-up; `broken` is
// set when the device reports an error or hang-up of its own, which the
// next write then names.
bool waitWritable(int fd, Clock::time_point deadline, int& err, bool& broken) {
  for (;;) {
    if (hangUpNoted()) {
      err = EINTR;
      return false;
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      err = ETIMEDOUT;
      return false;
    }
    pollfd target{fd, POLLOUT, 0};
    int n = ::poll(&target, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs)));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) continue;
    if ((target.revents & POLLNVAL) != 0) {
      err = EBADF;
      return false;
    }
    broken = (target.revents & POLLOUT) == 0;
    return true;
  }
}

}  // namespace

bool writeAll(int fd, std::string_view bytes, int& err, std::size_t* written,
              const DeviceWait* wait) {
  if (written != nullptr) *written = 0;
  const int timeoutMs = wait != nullptr ? wait->timeoutMs : kDeviceTimeoutMs;
  Clock::time_point lastProgress = Clock::now();
  bool shown = false;
  bool broken = false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        if (!hangUpNoted()) continue;
        err = EINTR;
        return false;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (broken) {
          err = EIO;
          return false;
        }
        if (!shown && wait != nullptr && wait->beforeWait) wait->beforeWait();
        shown = true;
        if (!waitWritable(fd, lastProgress + std::chrono::milliseconds(timeoutMs), err, broken))
          return false;
        continue;
      }
      err = errno;
      return false;
    }
    if (n == 0) {
      err = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    if (written != nullptr) *written += static_cast<std::size_t>(n);
    lastProgress = Clock::now();
    broken = false;
  }
  return true;
}

}  // namespace vestrope::platform
