/*
 * Replaces a file's content in one step by building the new content under another name in the same
 * directory and renaming it into place. Any failure after the temporary file is created removes it
 * again, and the saved errno becomes a Fault through failed(). The order write, fsync, close,
 * rename matters: with the rename first, a crash could leave the name on content that never
 * reached the disk.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace vestrope::platform {

namespace {

// A step of the replacement that failed; takes the errno the caller saved.
Fault failed(const std::filesystem::path& path, std::string what, int err) {
  if (err != 0) what += std::string(": ") + std::strerror(err);
  return Fault{FaultKind::writeError, {}, path.string(), err, std::move(what)};
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Status replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  fs::path target = path;
  std::error_code ec;
  // A rename onto a link would replace the link itself, so the file it leads to becomes the
  // target. If it cannot be resolved, the given path stays.
  if (fs::is_symlink(path, ec)) {
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }
  fs::path directory = target.parent_path();
  if (directory.empty()) directory = ".";

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;

  fs::path temporary;
  int fd = -1;
  // O_EXCL makes a taken name fail with EEXIST, the only error that moves on to the next number.
  // For STATE and process 42 the names run from .STATE.tmp42-0 to .STATE.tmp42-99.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = directory / ("." + target.filename().string() + ".tmp" +
                             std::to_string(::getpid()) + "-" + std::to_string(attempt));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failed(path, "cannot create a temporary file in " + directory.string(), errno);

  // Takes errno before anything else can change it.
  auto abandon = [&](const char* what) {
    const int err = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return failed(path, what + temporary.string(), err);
  };
  // The umask narrows the mode given to open but not the one given to fchmod, so an old mode such
  // as 0664 is kept exactly.
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
    return abandon("cannot set the permissions of ");
  if (!writeAll(fd, bytes)) return abandon("cannot write ");
  if (::fsync(fd) != 0) return abandon("cannot write ");
  // This releases the descriptor, so a failure must not go through abandon, which would close it
  // again.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return failed(path, "cannot write " + temporary.string(), err);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return failed(path, "cannot replace " + target.string(), err);
  }
  // The rename itself is only durable once the directory is on disk; a
  // directory that cannot be synced still holds the complete new file.
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return done();
}

}  // namespace vestrope::platform
