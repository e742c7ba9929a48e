/*
 * Gives closed standard descriptors a harmless target at the start, remembers which they were, and
 * turns a last flush into an exit status.
 */
#include "platform/os/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vestrope::platform {

namespace {
bool closed[3] = {false, false, false};
}  // namespace

bool fillClosedStandardStreams() noexcept {
  // Upward order matters: with 0 and 1 both closed, 0 is filled first, so the next open gives 1.
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Noted before the open, so closedAtStart is right even when that fails.
    closed[fd] = true;
    // The lowest free descriptor is this one, the lower ones being open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return false;
    if (opened != fd) {
      const bool moved = ::dup2(opened, fd) == fd;
      ::close(opened);
      if (!moved) return false;
    }
  }
  return true;
}

bool closedAtStart(int descriptor) noexcept {
  return descriptor >= 0 && descriptor < 3 && closed[descriptor];
}

int flushedStatus(std::ostream& out, int status) {
  if (out.flush()) return status;
  return errno == EPIPE ? kBrokenPipeStatus : 1;
}

}  // namespace vestrope::platform
