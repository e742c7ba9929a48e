#include "platform/os/text_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vestrope::platform {

TextWriter::TextWriter(int fd, const DeviceWait* wait) : fd_(fd), wait_(wait) {
  // A file appended to (a port mapped to a file) is cut back only to its
  // own part.
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode))
    base_ = static_cast<std::uint64_t>(info.st_size);
  buffer_.reserve(kWritePiece);
}

TextWriter::~TextWriter() {
  if (fd_ < 0) return;
  flush();
  ::close(fd_);
}

bool TextWriter::sendBuffer() {
  if (buffer_.empty()) return true;
  std::size_t sent = 0;
  const bool ok = writeAll(fd_, buffer_, errno_, &sent, wait_);
  written_ += sent;
  buffer_.clear();
  return ok;
}

// The buffer never grows past one piece: what would overflow it goes out
// first, and bytes of a piece or more go out as they are.
bool TextWriter::writeOut(std::string_view bytes) {
  if (errno_ != 0) return false;
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  if (buffer_.size() + bytes.size() > kWritePiece) {
    if (!sendBuffer()) return false;
    if (bytes.size() >= kWritePiece) {
      std::size_t sent = 0;
      const bool ok = writeAll(fd_, bytes, errno_, &sent, wait_);
      written_ += sent;
      return ok;
    }
  }
  buffer_.append(bytes);
  return true;
}

bool TextWriter::flush() {
  if (errno_ != 0) return false;
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  return sendBuffer();
}

bool TextWriter::close() {
  if (fd_ < 0) {
    if (errno_ == 0) errno_ = EBADF;
    return false;
  }
  // After a failed write the file stays open, so that it can still be cut
  // back; the table closes it.
  if (!flush()) return false;
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0) {
    errno_ = errno;
    return false;
  }
  return true;
}

bool TextWriter::cutTo(std::uint64_t length) {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ::ftruncate(fd_, static_cast<off_t>(base_ + length)) == 0;
}

}  // namespace vestrope::platform
