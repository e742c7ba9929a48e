/*
 * Moves a suite state between disk and memory and compares two states. Reading opens the file,
 * checks the open descriptor, gathers the bytes up to a limit and gives them to parseState;
 * writing sends serializeState's text to platform::replaceFile. Failures come back as faults, and
 * each way out of the read after a successful open closes the descriptor first.
 */
#include "state/suite_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/atomic_writer.h"

namespace vestrope::state {

namespace {

platform::Fault unreadable(const std::filesystem::path& path, platform::FaultKind kind, int err,
                           std::string reason) {
  return platform::Fault{kind, {}, path.string(), err, std::move(reason)};
}

platform::Fault readFault(const std::filesystem::path& path, int err) {
  // A file that is not there gets a kind of its own, so callers can tell it from one that fails to
  // read.
  return unreadable(path,
                    err == ENOENT ? platform::FaultKind::missing : platform::FaultKind::readError,
                    err, std::string("cannot be read: ") + std::strerror(err));
}

}  // namespace

std::string displayName(const std::filesystem::path& path) {
  std::string out = path.string();
  // Control characters would break the one line a fault is reported in.
  for (char& c : out) {
    // Without the cast, bytes from 0x80 up are negative where char is signed and would count as
    // below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return out;
}

// A field added to SuiteState must be added here by hand, or states that differ only there compare
// equal.
bool SuiteState::operator==(const SuiteState& other) const {
  return toneFrequency == other.toneFrequency && toneDuration == other.toneDuration &&
         reservedValue == other.reservedValue && frameChars == other.frameChars &&
         colourFg == other.colourFg && colourBg == other.colourBg &&
         printerParams == other.printerParams && fileNames == other.fileNames &&
         reservedList == other.reservedList && devices == other.devices &&
         otherMembers == other.otherMembers;
}

platform::Result<SuiteState> readStateFile(const std::filesystem::path& path) {
  using platform::FaultKind;
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the regular-file test
  // below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return readFault(path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return readFault(path, err);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return unreadable(path, FaultKind::cannotOpen, 0,
                      S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file");
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxStateFileSize) {
    ::close(fd);
    return unreadable(
        path, FaultKind::tooLarge, 0,
        "is too large for a suite state (" + std::to_string(info.st_size) + " bytes)");
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return readFault(path, err);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The size from fstat is outdated if the file grows during the read, so the limit is applied
    // again to the bytes received.
    if (text.size() > kMaxStateFileSize) {
      ::close(fd);
      return unreadable(path, FaultKind::tooLarge, 0, "is too large for a suite state");
    }
  }
  ::close(fd);
  platform::Result<SuiteState> state = parseState(text);
  if (!state) {
    // parseState sees the text alone, so the path is added here.
    platform::Fault fault = state.fault();
    fault.file = path.string();
    return fault;
  }
  return state;
}

platform::Status writeStateFile(const std::filesystem::path& path, const SuiteState& state) {
  if (path.empty())
    return platform::Fault{platform::FaultKind::writeError, {}, {}, 0, "no state file is named"};
  return platform::replaceFile(path, serializeState(state));
}

}  // namespace vestrope::state
