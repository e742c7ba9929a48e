#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The table hands out every kind of open file, so its header gives them all.
#include "platform/machine/fault.h"
#include "platform/machine/port_names.h"
#include "platform/machine/screen.h"
#include "platform/os/channel.h"
#include "platform/os/devices.h"
#include "platform/os/print_job.h"
#include "platform/os/record_file.h"
#include "platform/os/text_reader.h"
#include "platform/os/text_writer.h"
#include "platform/os/write_loop.h"

namespace vestrope::platform {

// Why a file operation failed.
enum class FileError {
  none,
  missing,  // no such file or directory
  busy,     // this program has the file open: it cannot be deleted, emptied or re-created
  failed,   // any other failure of the system (permissions, a full disk, an I/O error)
  notFile,  // not a file this program may use there (a FIFO, socket or device in place of a file)
};

// Why an operation of the file table failed, and the errno it gave.
struct FileFault {
  FileError error = FileError::failed;
  int err = 0;
};

// A file the table opened and keeps (it is closed through the table), or
// why it could not be opened.
template <class File>
using Opened = Result<File&, FileFault>;
// An operation of the table that opens nothing.
using FileStatus = Result<std::monostate, FileFault>;

// What an operation of the table failed with: FileError::none when it
// did not.
template <class T>
FileError errorOf(const Result<T, FileFault>& result) {
  return result ? FileError::none : result.fault().error;
}

// The directory the suite's relative names are taken in, by every program
// of the suite: the state file's own. The old suite ran in its directory,
// and here that directory is the state file's, wherever the program is
// started from. Empty (the current directory) for a program started
// without a state file, and for a state file named without a directory.
std::filesystem::path suiteDirectory(const std::filesystem::path& statePath);

// The program's open files, in one table so that all can be closed at
// once. Names follow the old machine's rules: blanks at the end of a name
// are not part of it, an existing file is found whatever the case of its
// letters, and a file that is open here cannot be deleted, emptied or
// opened for output again. Nothing here waits on a FIFO or a device for
// good: files are opened without waiting, and a write to a device that
// takes no bytes fails after the device timeout (or at once on a hang-up).
class FileTable {
 public:
  // Relative names, of files and of device paths alike, are taken in
  // `directory` (suiteDirectory() of the state file); an empty one is the
  // current directory.
  FileTable(Screen& screen, DeviceMap devices, std::filesystem::path directory = {});
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The path a name stands for: trailing blanks dropped, relative names
  // taken in the table's directory, an existing file found whatever the
  // case of its letters.
  std::filesystem::path resolve(std::string_view name) const;
  // Where output to the name goes: for a port name the path the device
  // map gives it, for any other name resolve(name).
  std::filesystem::path outputPath(std::string_view name) const;
  // What the device map makes of a port name; nothing for any other name
  // ("SCRN:" is always the screen, whatever the map says).
  DeviceTarget deviceTarget(std::string_view name) const;

  // How print jobs are opened for a port mapped to a CUPS destination;
  // without it such a port cannot be opened.
  void setPrintJobs(PrintJobFactory factory) { printJobs_ = std::move(factory); }

  // Called before a write waits on a device that takes no bytes.
  void setWaitHook(std::function<void()> hook) { wait_.beforeWait = std::move(hook); }

  // Opens the file for reading and closes it again: proves that it is
  // there, and a regular file, without ever creating it.
  FileStatus probe(std::string_view name);

  // Each open gives the file, kept by the table, or why it failed.
  // Regular files only; never creates a missing file; a port is never read.
  Opened<RecordFile> openRecords(std::string_view name, int recordLength);
  Opened<TextReader> openText(std::string_view name);
  // Creates the file, or empties it when it exists; a character device is
  // written as it is, and a port name goes where the device map sends it.
  // A FIFO or socket is refused (notFile), and so is a port mapped to a
  // CUPS destination, which takes only a listing.
  Opened<TextWriter> createText(std::string_view name);
  // Deletes the file: a link is removed itself, never the file it names;
  // a directory is refused.
  FileStatus remove(std::string_view name);
  // "SCRN:" is the screen; "LPT1:", "LPT2:", "COM1:", "COM2:" go where
  // the device map sends them (a regular file there is appended to, as
  // paper piles up on a printer); any other name is a file, created or
  // emptied.
  Opened<Channel> openChannel(std::string_view device);
  // The same; a print job opened for a CUPS destination carries `jobName`,
  // and one that sets pages itself sets them in `shape`.
  Opened<Channel> openChannel(std::string_view device, std::string_view jobName,
                              const PageShape& shape = {});

  void close(const void* file);
  void closeAll();
  std::size_t openCount() const;

 private:
  bool isOpenHere(const std::filesystem::path& path) const;
  bool isOpenHere(std::uint64_t device, std::uint64_t inode) const;
  // A descriptor the caller closes, or why none was had.
  using Descriptor = Result<int, FileFault>;
  Descriptor openFd(const std::filesystem::path& path, int flags);
  Descriptor openInput(std::string_view name);
  Descriptor openOutput(std::string_view name, bool fileOnly);
  std::filesystem::path devicePath(std::string_view port) const;
  void track(const void* file, int fd);
  void forget(const void* file);

  Screen& screen_;
  DeviceMap devices_;
  std::filesystem::path directory_;
  DeviceWait wait_;
  PrintJobFactory printJobs_;
  std::vector<std::unique_ptr<RecordFile>> records_;
  std::vector<std::unique_ptr<TextReader>> readers_;
  std::vector<std::unique_ptr<TextWriter>> writers_;
  std::vector<std::unique_ptr<Channel>> channels_;
  struct Identity {
    const void* file;
    std::uint64_t device;
    std::uint64_t inode;
  };
  std::vector<Identity> identities_;
};

// The same file: the same device and inode when both are there; for a
// name not there yet, the same path once links and dots are resolved.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vestrope::platform
