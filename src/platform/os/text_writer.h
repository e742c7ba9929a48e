#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/write_loop.h"

namespace vestrope::platform {

class FileTable;

// A text file is written in pieces of this many bytes.
inline constexpr std::size_t kWritePiece = 1024 * 1024;

// A text file written in order through a buffer, one write(2) a full
// piece. A write error is kept and reported by every later call; nothing
// is written after it. bytesWritten() counts what reached the file.
class TextWriter {
 public:
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  bool write(std::string_view bytes) {
    // The common case, a line that fits the piece being filled, inline.
    if (errno_ == 0 && fd_ >= 0 && buffer_.size() + bytes.size() <= kWritePiece) {
      buffer_.append(bytes);
      return true;
    }
    return writeOut(bytes);
  }
  // Hands the buffer to the system.
  bool flush();
  // Flushes and closes the file, with the result of the close: some file
  // systems report a failed write only there. Later calls fail. A file
  // whose flush fails stays open until the table closes it.
  bool close();
  // The bytes that reached the file so far.
  std::uint64_t bytesWritten() const { return written_; }
  // Whether a write of `bytes` more would hand bytes to the system (and
  // so might wait on a device).
  bool sendsAt(std::size_t bytes) const { return buffer_.size() + bytes > kWritePiece; }
  // Cuts a file back to its first `length` bytes; false for a device,
  // which keeps what it was sent.
  bool cutTo(std::uint64_t length);
  bool failed() const { return errno_ != 0; }
  int lastErrno() const { return errno_; }

 private:
  friend class FileTable;
  TextWriter(int fd, const DeviceWait* wait);
  // write() for bytes that do not fit the piece being filled.
  bool writeOut(std::string_view bytes);
  // The buffer to the file.
  bool sendBuffer();

  int fd_;
  const DeviceWait* wait_;
  std::string buffer_;
  std::uint64_t base_ = 0;
  std::uint64_t written_ = 0;
  int errno_ = 0;
};

}  // namespace vestrope::platform
