/*
 * Buffers an export's bytes and sends them to standard output, a device or FIFO, or a temporary
 * file that takes its final name only in finish. Callers write, then call finish; an output
 * destroyed without it gives its temporary file up. The first error is kept in `errno_` and stops
 * later writes. The signal handlers remove the temporary file when the program is ended from
 * outside.
 */
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/os/signals.h"
#include "platform/os/write_loop.h"
#include "state/suite_state.h"

namespace vestrope::cli {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

void removeTemporaryAndEnd(int signal) {
  platform::removeTemporaryFile();
  // With the default action back, the raised signal ends the program, so its parent sees the true
  // cause.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void installSignalHandlers() {
  platform::prepareProgramSignals();
  // Ignored, so a write past the file size limit fails with an error that can be reported.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = removeTemporaryAndEnd;
  sigemptyset(&action.sa_mask);
  platform::forEachEndingSignal([&action](int signal) { sigaction(signal, &action, nullptr); });
  // A fault's signal ends the program as it would have, the temporary
  // file gone first; one a sanitizer handles is left to it.
  for (int signal : platform::kFaultSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL &&
        (before.sa_flags & SA_SIGINFO) == 0)
      sigaction(signal, &action, nullptr);
  }
}

std::optional<OutputFile> OutputFile::open(const std::string& name, std::string& error) {
  OutputFile out;
  out.buffer_.reserve(kBufferSize);
  if (name.empty() || name == "-") {
    out.fd_ = STDOUT_FILENO;
    out.display_ = "standard output";
    return out;
  }
  out.display_ = vestrope::displayName(name);
  struct stat info {};
  // A name that does not exist fails the stat and goes on to the temporary file, as a regular file
  // does.
  if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      error = out.display_ + ": is a directory";
      return std::nullopt;
    }
    // A FIFO or a device takes the bytes as they come; renaming over it
    // would put a file in its place.
    out.fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out.fd_ < 0) {
      error = out.display_ + ": cannot be opened (" + std::strerror(errno) + ")";
      return std::nullopt;
    }
    out.ownsFd_ = true;
    return out;
  }
  platform::Result<platform::AtomicWriter> file = platform::AtomicWriter::create(name);
  if (!file) {
    error = out.display_ + ": cannot be written (" + std::strerror(file.fault().err) + ")";
    return std::nullopt;
  }
  out.file_.emplace(std::move(*file));
  return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::move(other.file_)),
      fd_(other.fd_),
      ownsFd_(other.ownsFd_),
      display_(std::move(other.display_)),
      buffer_(std::move(other.buffer_)),
      errno_(other.errno_) {
  // The moved-from object must own nothing, or its destructor would give up the file or close the
  // descriptor now in use here.
  other.file_.reset();
  other.fd_ = -1;
  other.ownsFd_ = false;
}

OutputFile::~OutputFile() {
  abandon();
  // Standard output is never owned, so it stays open.
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

bool OutputFile::send(std::string_view bytes) {
  if (file_) {
    if (file_->write(bytes)) return true;
    errno_ = file_->lastErrno();
    return false;
  }
  return platform::writeAll(fd_, bytes, errno_);
}

bool OutputFile::flush() {
  if (errno_ != 0) return false;
  if (buffer_.empty()) return true;
  const bool ok = send(buffer_);
  buffer_.clear();
  return ok;
}

bool OutputFile::write(std::string_view bytes) {
  if (errno_ != 0) return false;
  // What is buffered goes out first, which keeps the bytes in order when a block of 1 MiB or more
  // bypasses the buffer.
  if (buffer_.size() + bytes.size() > kBufferSize && !flush()) return false;
  if (bytes.size() >= kBufferSize) return send(bytes);
  buffer_.append(bytes);
  return true;
}

bool OutputFile::finish() {
  if (!flush()) return false;
  if (!file_) return true;
  platform::Status committed = file_->commit();
  // Dropped after either outcome, so the destructor's abandon finds nothing to undo.
  file_.reset();
  if (committed) return true;
  // A fault without an error number becomes EIO, since 0 would read as no error.
  errno_ = committed.fault().err != 0 ? committed.fault().err : EIO;
  return false;
}

void OutputFile::abandon() {
  if (file_) file_->abandon();
  file_.reset();
}

}  // namespace vestrope::cli
