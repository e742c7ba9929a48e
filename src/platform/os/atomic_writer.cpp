#include "platform/os/atomic_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "platform/os/signals.h"
#include "platform/os/write_loop.h"

namespace vestrope::platform {

namespace {

// The disk is asked to take the temporary file's bytes every so many, so
// that the sync at the end waits only for the last of them.
constexpr std::uint64_t kWritebackStep = 1 << 20;
// Links followed at most, as the system follows them.
constexpr int kMostLinks = 40;
// ".NAME.tmp-XXXXXX" around the name.
constexpr std::size_t kTemporaryRoom = 1 + std::char_traits<char>::length(".tmp-XXXXXX");

// The temporary file's path for the signal handler, which may use nothing
// but async-signal-safe calls: a fixed buffer, and whether it holds one.
char pendingTemporary[PATH_MAX];
volatile std::sig_atomic_t havePending = 0;

// The ending signals wait while the temporary file is made and noted, so
// that one that comes in between still finds the file to remove.
class HoldEndingSignals {
 public:
  HoldEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    forEachEndingSignal([&ending](int signal) { sigaddset(&ending, signal); });
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~HoldEndingSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t before_;
};

Fault failed(const std::filesystem::path& path, std::string what, int err) {
  if (err != 0) what += std::string(": ") + std::strerror(err);
  return Fault{FaultKind::writeError, {}, path.string(), err, std::move(what)};
}

// The file `path` stands for: each symbolic link followed to the name it
// holds, relative to the link's own directory. The last name need not
// exist: writing through a dangling link makes the file it names.
bool followLinks(std::filesystem::path& path, int& err) {
  namespace fs = std::filesystem;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return true;
    if (hops == kMostLinks) {
      err = ELOOP;
      return false;
    }
    fs::path next = fs::read_symlink(path, ec);
    if (ec) {
      err = ec.value();
      return false;
    }
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// ".NAME.tmp-XXXXXX", the name cut short where the whole would be longer
// than the directory allows a name to be (and never inside a UTF-8
// character).
std::string temporaryPattern(const std::filesystem::path& directory, const std::string& name) {
  long most = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (most <= 0) most = NAME_MAX;
  std::size_t keep = name.size();
  const auto room = static_cast<std::size_t>(most);
  if (keep + kTemporaryRoom > room) {
    keep = room > kTemporaryRoom ? room - kTemporaryRoom : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return "." + name.substr(0, keep) + ".tmp-XXXXXX";
}

mode_t creationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

void syncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void removeTemporaryFile() noexcept {
  if (havePending != 0) ::unlink(pendingTemporary);
}

Result<AtomicWriter> AtomicWriter::create(const std::filesystem::path& path) {
  AtomicWriter out;
  out.target_ = path;
  int err = 0;
  if (!followLinks(out.target_, err)) return failed(path, "cannot follow " + path.string(), err);
  std::filesystem::path directory = out.target_.parent_path();
  if (directory.empty()) directory = ".";

  struct stat existing {};
  const bool exists = ::stat(out.target_.c_str(), &existing) == 0;
  // As ">" opens the file: by the effective user, so that root may
  // replace what it may write.
  if (exists && ::faccessat(AT_FDCWD, out.target_.c_str(), W_OK, AT_EACCESS) != 0)
    return failed(path, "cannot write " + out.target_.string(), errno);

  std::string temporary =
      (directory / temporaryPattern(directory, out.target_.filename().string())).string();
  {
    HoldEndingSignals hold;
    out.fd_ = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out.fd_ >= 0 && havePending == 0 && temporary.size() < sizeof pendingTemporary) {
      std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
      havePending = 1;
      out.noted_ = true;
    }
  }
  if (out.fd_ < 0)
    return failed(path, "cannot create a temporary file in " + directory.string(), errno);
  try {
    out.temporary_ = temporary;
  } catch (const std::bad_alloc&) {
    // Not yet the writer's to give up: removed here.
    ::unlink(temporary.c_str());
    out.abandon();
    throw;
  }
  // The permissions are set before anything is written, so that the new
  // content is never readable by more than the old was.
  const mode_t mode = exists ? static_cast<mode_t>(existing.st_mode & 07777) : creationMode();
  if (::fchmod(out.fd_, mode) != 0) {
    err = errno;
    std::string what = "cannot set the permissions of " + out.temporary_.string();
    out.abandon();
    return failed(path, std::move(what), err);
  }
  return out;
}

AtomicWriter::AtomicWriter(AtomicWriter&& other) noexcept
    : fd_(other.fd_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      written_(other.written_),
      started_(other.started_),
      errno_(other.errno_),
      noted_(other.noted_) {
  other.fd_ = -1;
  other.temporary_.clear();
  other.noted_ = false;
}

AtomicWriter::~AtomicWriter() { abandon(); }

bool AtomicWriter::write(std::string_view bytes) {
  if (errno_ != 0) return false;
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  if (!writeAll(fd_, bytes, errno_)) return false;
  written_ += bytes.size();
  // Starts the writing out of what the file holds, without waiting for
  // it; a failure shows at the sync.
  if (written_ - started_ >= kWritebackStep) {
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
    started_ = written_;
  }
  return true;
}

Status AtomicWriter::commit() {
  auto give_up = [this](std::string what, int err) {
    errno_ = err != 0 ? err : EIO;
    abandon();
    return failed(target_, std::move(what), err);
  };
  // Nothing after the rename may fail: the new file is in place then.
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  if (errno_ != 0 || fd_ < 0)
    return give_up("cannot write " + temporary_.string(), errno_ != 0 ? errno_ : EBADF);
  if (::fsync(fd_) != 0) return give_up("cannot write " + temporary_.string(), errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return give_up("cannot write " + temporary_.string(), errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0)
    return give_up("cannot replace " + target_.string(), errno);
  if (noted_) havePending = 0;
  noted_ = false;
  temporary_.clear();
  // The rename itself lasts once the directory is on disk; a directory
  // that cannot be synced still holds the complete new file.
  syncDirectory(directory);
  return done();
}

void AtomicWriter::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  // Removed before it is forgotten, so that an ending signal in between
  // removes it at worst a second time.
  ::unlink(temporary_.c_str());
  if (noted_) havePending = 0;
  noted_ = false;
  temporary_.clear();
}

Status replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  Result<AtomicWriter> out = AtomicWriter::create(path);
  if (!out) return out.fault();
  if (!out->write(bytes)) {
    const int err = out->lastErrno();
    std::string what = "cannot write " + out->temporary().string();
    out->abandon();
    return failed(path, std::move(what), err);
  }
  return out->commit();
}

}  // namespace vestrope::platform
