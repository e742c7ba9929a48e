#include "cli/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/signals.h"
#include "state/suite_state.h"

namespace vestrope::cli {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// The disk is asked to take the temporary file's bytes every so many, so
// that the sync at the end waits only for the last of them.
constexpr std::uint64_t kWritebackStep = 1 << 20;

// The temporary file's path for the signal handler, which may use nothing
// but async-signal-safe calls: a fixed buffer, empty when there is none.
char pendingTemp[4096];
volatile std::sig_atomic_t havePendingTemp = 0;

void setPending(const std::string& text) {
  if (text.size() >= sizeof pendingTemp) return;
  havePendingTemp = 0;
  std::memcpy(pendingTemp, text.c_str(), text.size() + 1);
  havePendingTemp = 1;
}

void clearPending() { havePendingTemp = 0; }

class HoldEndingSignals {
 public:
  HoldEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~HoldEndingSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t before_;
};

void removeTempAndEnd(int signal) {
  if (havePendingTemp != 0) ::unlink(pendingTemp);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

mode_t creationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

void installSignalHandlers() {
  platform::prepareProgramSignals();
  struct sigaction action {};
  action.sa_handler = removeTempAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

std::optional<OutputFile> OutputFile::open(const std::string& name, std::string& error) {
  OutputFile out;
  out.buffer_.reserve(kBufferSize);
  if (name.empty() || name == "-") {
    out.fd_ = STDOUT_FILENO;
    out.display_ = "standard output";
    return out;
  }
  out.target_ = name;
  out.display_ = vestrope::displayName(out.target_);
  struct stat info {};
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
  const bool existed = ::stat(name.c_str(), &info) == 0;
  out.mode_ = existed ? static_cast<mode_t>(info.st_mode & 07777) : creationMode();
  std::filesystem::path dir = out.target_.parent_path();
  std::string pattern =
      (dir / ("." + out.target_.filename().string() + ".tmp-XXXXXX")).native();
  {
    // An ending signal waits while the temporary file is made and noted,
    // so that one that comes in between still finds the file to remove.
    HoldEndingSignals hold;
    out.fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (out.fd_ >= 0) setPending(pattern);
  }
  if (out.fd_ < 0) {
    error = out.display_ + ": cannot be written (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  out.ownsFd_ = true;
  out.temp_ = pattern;
  return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      ownsFd_(other.ownsFd_),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      mode_(other.mode_),
      display_(std::move(other.display_)),
      buffer_(std::move(other.buffer_)),
      written_(other.written_),
      started_(other.started_),
      errno_(other.errno_) {
  other.fd_ = -1;
  other.ownsFd_ = false;
  other.temp_.clear();
}

OutputFile::~OutputFile() {
  abandon();
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

bool OutputFile::flush() {
  if (errno_ != 0) return false;
  if (buffer_.empty()) return true;
  const bool ok = platform::writeAll(fd_, buffer_);
  if (!ok) errno_ = errno;
  written_ += buffer_.size();
  buffer_.clear();
  startWriteback();
  return ok;
}

// Starts the writing out of what the temporary file holds, without
// waiting for it; a failure shows at the sync.
void OutputFile::startWriteback() {
  if (temp_.empty() || written_ - started_ < kWritebackStep) return;
  ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                    SYNC_FILE_RANGE_WRITE);
  started_ = written_;
}

bool OutputFile::write(std::string_view bytes) {
  if (errno_ != 0) return false;
  if (buffer_.size() + bytes.size() > kBufferSize && !flush()) return false;
  if (bytes.size() >= kBufferSize) {
    if (!platform::writeAll(fd_, bytes)) {
      errno_ = errno;
      return false;
    }
    written_ += bytes.size();
    startWriteback();
    return true;
  }
  buffer_.append(bytes);
  return true;
}

bool OutputFile::finish() {
  if (!flush()) return false;
  if (temp_.empty()) return true;
  auto failed = [this] {
    errno_ = errno != 0 ? errno : EIO;
    return false;
  };
  if (mode_ && ::fchmod(fd_, *mode_) != 0) return failed();
  if (::fsync(fd_) != 0) return failed();
  const int fd = fd_;
  fd_ = -1;
  ownsFd_ = false;
  if (::close(fd) != 0) return failed();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return failed();
  clearPending();
  temp_.clear();
  // The rename itself lasts once the directory is synced.
  std::filesystem::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

void OutputFile::abandon() {
  if (temp_.empty()) return;
  // Removed before it is forgotten, so that an ending signal in between
  // removes it at worst a second time.
  ::unlink(temp_.c_str());
  clearPending();
  temp_.clear();
}

}  // namespace vestrope::cli
