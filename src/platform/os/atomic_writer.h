#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/machine/fault.h"

namespace vestrope::platform {

// A file replaced whole: the new content is written into a temporary file
// beside the file the name stands for, and renamed over it only once it is
// complete and on disk, so that a crash or a failure leaves the old
// content or the new, never a torn file, and no temporary file.
//
// A symbolic link is followed to the file it names (which need not exist
// yet), and that file is replaced where it lies; the link stays. A file
// with other hard links gets a new inode: the other names keep the old
// content. The new file keeps the permissions of the one it replaces. An
// existing file the program may not write is refused, as a shell's ">"
// would refuse it.
//
// Until the commit or abandon, an ending signal whose handler calls
// removeTemporaryFile() removes the temporary file.
class AtomicWriter {
 public:
  // A fault is a writeError whose reason names the step and the system's
  // words ("cannot create a temporary file in /x: Permission denied").
  static Result<AtomicWriter> create(const std::filesystem::path& path);

  AtomicWriter(AtomicWriter&& other) noexcept;
  AtomicWriter& operator=(AtomicWriter&&) = delete;
  // Abandons what was not committed.
  ~AtomicWriter();

  // Unbuffered: every call is written at once. False with lastErrno()
  // once a write failed; nothing is written after it.
  bool write(std::string_view bytes);
  // Syncs the temporary file and renames it over the file; on a fault the
  // old file stays and the temporary one is removed.
  Status commit();
  // Removes the temporary file, leaving the old one as it was.
  void abandon();

  int lastErrno() const { return errno_; }
  // The file that is replaced: the path, or where its links lead.
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  AtomicWriter() = default;

  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::uint64_t written_ = 0;
  std::uint64_t started_ = 0;
  int errno_ = 0;
  // Whether the signal handler's note of a temporary file is this one's.
  bool noted_ = false;
};

// Makes `bytes` the whole content of the file at `path`, as an
// AtomicWriter does.
Status replaceFile(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary file an AtomicWriter is writing, if any; uses
// nothing but async-signal-safe calls, for the handler of a signal that
// ends the program.
void removeTemporaryFile() noexcept;

}  // namespace vestrope::platform
