/*
 * Writes a program's output to standard output, to a FIFO or device, or to a regular file that
 * takes its name only when finish commits it. Bytes pass from write through a buffer to flush and
 * send, which picks the atomic writer or the descriptor. The first errno recorded is kept, and
 * later writes and finish report it. A regular file must be ended with finish, for the destructor
 * abandons one that was not. Before any of this, refusedOutput tells a caller whether the chosen
 * name belongs to a file that must not be overwritten.
 */
#include "tool/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "db/file_access.h"
#include "platform/os/file_table.h"
#include "platform/os/write_loop.h"
#include "state/suite_state.h"

namespace vestrope::tool {

namespace {

// One MiB, 1,048,576 bytes: what write gathers before it sends.
constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

platform::Result<OutputFile> OutputFile::open(const std::string& name) {
  OutputFile out;
  out.buffer_.reserve(kBufferSize);
  if (name.empty() || name == "-") {
    // ownsFd_ stays false, so the destructor leaves standard output open for the rest of the
    // process.
    out.fd_ = STDOUT_FILENO;
    out.display_ = "standard output";
    return out;
  }
  out.display_ = vestrope::state::displayName(name);
  struct stat info {};
  // stat follows links, so a link to a device counts as the device. A name that does not exist yet
  // fails here and goes on to the atomic writer.
  if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode))
      return platform::worded(platform::FaultKind::cannotOpen, out.display_ + ": is a directory",
                              EISDIR);
    // A FIFO or a device takes the bytes as they come; renaming over it
    // would put a file in its place.
    out.fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out.fd_ < 0) {
      // Saved at once, because building the message may change errno.
      const int err = errno;
      return platform::worded(platform::FaultKind::cannotOpen,
                              out.display_ + ": cannot be opened (" + std::strerror(err) + ")",
                              err);
    }
    out.ownsFd_ = true;
    return out;
  }
  platform::Result<platform::AtomicWriter> file = platform::AtomicWriter::create(name);
  if (!file) {
    platform::Fault fault = file.fault();
    fault.reason = out.display_ + ": cannot be written (" + std::strerror(fault.err) + ")";
    return fault;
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
  // A moved-from optional still holds a value, so it is emptied here. With that and the cleared
  // descriptor, the old object's destructor neither abandons the file nor closes the descriptor
  // the new one uses.
  other.file_.reset();
  other.fd_ = -1;
  other.ownsFd_ = false;
}

OutputFile::~OutputFile() {
  // Does nothing after a finish that reached its commit, which has already let go of the writer.
  // Bytes still in the buffer are dropped.
  abandon();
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
  // Cleared after a failure too, so that no byte is sent a second time.
  buffer_.clear();
  return ok;
}

platform::WriteStatus OutputFile::failed() const { return platform::WriteStatus::failed(errno_); }

platform::WriteStatus OutputFile::write(std::string_view bytes) {
  if (errno_ != 0) return failed();
  // With 1,000,000 bytes held, 100,000 more would pass the limit, so the held ones go out first
  // and the new ones start an empty buffer.
  if (buffer_.size() + bytes.size() > kBufferSize && !flush()) return failed();
  // The buffer is empty by now, since anything held would have passed the limit above. Sending
  // directly therefore keeps the bytes in order and spares a copy.
  if (bytes.size() >= kBufferSize) return send(bytes) ? platform::WriteStatus::done() : failed();
  buffer_.append(bytes);
  return platform::WriteStatus::done();
}

platform::WriteStatus OutputFile::finish() {
  // On failure the writer is kept and not committed; the destructor then abandons it.
  if (!flush()) return failed();
  if (!file_) return platform::WriteStatus::done();
  platform::Status committed = file_->commit();
  file_.reset();
  if (committed) return platform::WriteStatus::done();
  // errno_ of 0 means no failure to the rest of the class, so a commit that fails without an errno
  // is recorded as EIO.
  errno_ = committed.fault().err != 0 ? committed.fault().err : EIO;
  return failed();
}

void OutputFile::abandon() {
  if (file_) file_->abandon();
  file_.reset();
}

// Gives the line that refuses the output, or nothing when it may be written. The files of the
// source in use are checked first, as their messages can say exactly which file was hit.
std::optional<std::string> refusedOutput(const std::string& output, DatabaseSource& source,
                                         std::string_view notWritten) {
  if (isStandardOutput(output)) return std::nullopt;
  const std::filesystem::path path = output;
  for (db::FileRole role : {db::FileRole::name, db::FileRole::address, db::FileRole::misc,
                            db::FileRole::index, db::FileRole::select}) {
    if (platform::sameFile(path, source.files().resolve(source.name(role)))) {
      const std::string shown = state::displayName(path);
      const std::string known = source.displayPath(role);
      // The database's own path is added when the user reached the file by another spelling.
      return shown + ": is the database's " + std::string(db::specOf(role).role) + " file" +
             (known != shown ? " " + known : std::string()) + "; " + std::string(notWritten);
    }
  }
  if (source.statePath() && platform::sameFile(path, *source.statePath()))
    return state::displayName(path) + ": is the suite state file; " + std::string(notWritten);
  if (auto table = source.setupTablePath(); table && platform::sameFile(path, *table))
    return state::displayName(path) + ": is the printer set-up table; " + std::string(notWritten);
  // Any suite's state, under any name, is kept as the one given is: a
  // mistyped -o must not cost a user the state of their work.
  struct stat info {};
  // The checks below look at what would be overwritten, so they concern existing regular files; a
  // new name, a FIFO or a device ends here as accepted.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (state::readStateFile(path))
    return state::displayName(path) + ": is a suite state file; " + std::string(notWritten);
  // Nor the files of another database: the name a link leads to, or the
  // output's own, is one of a database's usual names.
  std::error_code ec;
  // Follows links, so an output "out.csv" that leads to "name.dat" is compared as "NAME.DAT". If
  // the path cannot be resolved, its own last part is used.
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  std::string file = (ec ? path : real).filename().string();
  std::transform(file.begin(), file.end(), file.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Made for its list of usual names alone; no file is opened through it.
  const DatabaseSource usual = DatabaseSource::inDirectory(".");
  for (db::FileRole role : {db::FileRole::name, db::FileRole::address, db::FileRole::misc,
                            db::FileRole::index, db::FileRole::select})
    if (file == usual.name(role))
      return state::displayName(path) + ": is a database's " + std::string(db::specOf(role).role) +
             " file; " + std::string(notWritten);
  if (file == "PRINTER.TBL")
    return state::displayName(path) + ": is a printer set-up table; " + std::string(notWritten);
  return std::nullopt;
}

}  // namespace vestrope::tool
