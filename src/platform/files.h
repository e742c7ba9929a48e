#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print_job.h"
#include "platform/screen.h"
#include "platform/write_loop.h"

namespace vestrope::platform {

// Why a file operation failed.
enum class FileError {
  none,
  missing,  // no such file or directory
  busy,     // this program has the file open: it cannot be deleted, emptied or re-created
  failed,   // any other failure of the system (permissions, a full disk, an I/O error)
  notFile,  // not a file this program may use there (a FIFO, socket or device in place of a file)
};

class FileTable;

// A record file is read whole when it is opened, up to this many bytes:
// 32,768 records of the longest database record (152 bytes). Record
// numbers are 16-bit, so no undamaged database file is longer; a damaged
// one is taken as if it ended there, its records beyond reading as
// records past the end.
inline constexpr std::int64_t kRecordBytesHeld = std::int64_t{32768} * 152;

// A file of fixed-length records, read by record number (from 1). A
// record past the end of the file reads as a full record of zero bytes,
// and a record cut short by the end is filled up with zero bytes.
class RecordFile {
 public:
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  int recordLength() const { return recordLength_; }
  // Takes another record length; the file stays open.
  void setRecordLength(int recordLength);
  // Reads record `record` into `out`, which is resized to the record
  // length. False on a read error (then `out` is all zero bytes).
  bool read(std::int64_t record, std::vector<std::uint8_t>& out);
  // Record `record` without a copy: one full record length of bytes. The
  // view stays valid while the file is open and its record length is
  // unchanged. False on a read error, with `out` empty.
  bool view(std::int64_t record, std::span<const std::uint8_t>& out) {
    if (record >= 1 && record <= heldRecords_) {
      out = {bytes_.get() + (record - 1) * recordLength_, zeros_.size()};
      return true;
    }
    return viewNotWhole(record, out);
  }
  // Record `record` as it is held in memory, with nothing read and nothing
  // changed; null when it is not held there whole.
  const std::uint8_t* heldRecord(std::int64_t record) const {
    if (record < 1 || record > heldRecords_) return nullptr;
    return bytes_.get() + (record - 1) * recordLength_;
  }
  // Asks the processor to bring a held record into its cache, so that a
  // view of it soon after does not wait for memory.
  void prefetch(std::int64_t record) const {
    const std::uint8_t* at = heldRecord(record);
    if (at == nullptr) return;
    for (int i = 0; i < recordLength_; i += 64) __builtin_prefetch(at + i);
    __builtin_prefetch(at + recordLength_ - 1);
  }
  // The number of whole or partial records the file holds (within
  // kRecordBytesHeld).
  std::int64_t recordsPresent() const { return recordsPresent_; }
  int lastErrno() const { return errno_; }

 private:
  friend class FileTable;
  RecordFile(int fd, int recordLength, std::int64_t size);
  void load();
  void shapeRecords();
  // A record number below 1, the last record cut short by the end, or a
  // record past the end.
  bool viewNotWhole(std::int64_t record, std::span<const std::uint8_t>& out);

  int fd_;
  int recordLength_;
  // The file's size, as far as it is read.
  std::int64_t size_;
  std::int64_t recordsPresent_ = 0;
  int errno_ = 0;
  // A failed read of the file at its open fails every read after it.
  int loadErrno_ = 0;
  struct FreeBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  // Every byte of the file (up to kRecordBytesHeld), read at the open.
  std::unique_ptr<std::uint8_t[], FreeBytes> bytes_;
  std::size_t held_ = 0;
  // The records held whole in memory, from the first.
  std::int64_t heldRecords_ = 0;
  // A record of zero bytes; the last record, when the end cuts it short,
  // filled up with zero bytes.
  std::vector<std::uint8_t> zeros_;
  std::vector<std::uint8_t> last_;
};

// A text file is read in pieces of this many bytes.
inline constexpr std::size_t kTextReadPiece = 1024 * 1024;

// A text file read line by line. Lines end at CR LF, LF or CR; the line
// end is not part of the line.
class TextReader {
 public:
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // True when no byte is left to read.
  bool atEnd();
  // The next line, without its line end. False at the end or on a read
  // error (see failed()).
  bool readLine(std::string& line);
  // The same without a copy: `line` views the reader's own bytes until
  // the next read.
  bool readLine(std::string_view& line);
  bool failed() const { return errno_ != 0; }
  int lastErrno() const { return errno_; }

 private:
  friend class FileTable;
  explicit TextReader(int fd);
  bool fill();

  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::string spill_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool eof_ = false;
  int errno_ = 0;
};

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

// An output channel opened by device name: the screen ("SCRN:"), a
// printer or serial port, or a file. Every send goes out at once, in one
// system call where the target is a file or a device, so a failure shows
// at the send that met it. A port mapped to a CUPS destination is one
// print job, whose document takes every send unchanged.
class Channel {
 public:
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool isScreen() const { return screen_ != nullptr; }
  // On the screen every byte is a glyph written at the cursor, except
  // carriage return (13), which goes to column 1 of the next row.
  bool send(std::string_view bytes);
  // The same for one piece of a listing on a printer: a print job that
  // sets pages itself takes the piece's text and page structure and
  // leaves the printer's strings out (it never sends part of a piece);
  // every other target takes the bytes as send() does.
  bool send(std::string_view bytes, const ListingPiece& piece);
  // How many bytes of the last send went out: after a failure, the rest
  // is what still has to be sent.
  std::size_t lastSent() const { return sent_; }
  // From now on a channel to a regular file gathers what it is sent and
  // writes it out in pieces of kGatherBytes; any other keeps one write a
  // send. A gathering send takes all its bytes (lastSent() is their
  // number) and fails when the write-out it made failed: the bytes the
  // file did not accept stay held, and the next send, even an empty one,
  // writes them out first. True when the channel gathers.
  bool gather();
  // Writes out what is held; the same failure as a send.
  bool flush();
  // Lets what is held go unsent (the user gave up).
  void discard() { held_.clear(); }
  int lastErrno() const { return errno_; }
  // Ends the output: a print job's document is closed, so the job prints
  // what it was sent, and a job that was sent nothing is cancelled. Files,
  // devices and the screen need nothing. Closing the channel finishes it
  // too; this shows whether it worked.
  bool finish();

 private:
  friend class FileTable;
  explicit Channel(Screen* screen) : fd_(-1), screen_(screen), wait_(nullptr) {}
  Channel(int fd, const DeviceWait* wait) : fd_(fd), screen_(nullptr), wait_(wait) {}
  explicit Channel(std::unique_ptr<PrintJob> job);

  int fd_;
  Screen* screen_;
  const DeviceWait* wait_;
  std::unique_ptr<PrintJob> job_;
  std::size_t sent_ = 0;
  int errno_ = 0;
  bool gathering_ = false;
  bool failedOut_ = false;
  std::string held_;
};

// What a gathering channel holds before it writes out.
inline constexpr std::size_t kGatherBytes = 1024 * 1024;

// Where the printer and serial device names go: a path, or a CUPS
// destination ("cups:QUEUE", "cups:" for the user's default one). Missing
// names take the defaults: LPT1: the default CUPS destination, LPT2:
// /dev/lp0, COM1: /dev/ttyS0, COM2: /dev/ttyS1.
using DeviceMap = std::map<std::string, std::string>;
DeviceMap defaultDevices();

// Where output to a port name goes.
struct DeviceTarget {
  // A device, FIFO or file; empty for a CUPS destination or no target.
  std::filesystem::path path;
  bool cups = false;
  // For CUPS: the queue, empty for the user's default destination, and
  // the kind of job the value asks for.
  std::string queue;
  JobKind kind = JobKind::fromQueue;
};

// "LPT1:", "LPT2:", "COM1:", "COM2:", whatever the case of the letters
// (trailing blanks aside).
bool isPortName(std::string_view name);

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
  FileError probe(std::string_view name);

  // Each open gives null when it fails; lastError() and lastErrno() then
  // say why.
  // Regular files only; never creates a missing file; a port is never read.
  RecordFile* openRecords(std::string_view name, int recordLength);
  TextReader* openText(std::string_view name);
  // Creates the file, or empties it when it exists; a character device is
  // written as it is, and a port name goes where the device map sends it.
  // A FIFO or socket is refused (notFile), and so is a port mapped to a
  // CUPS destination, which takes only a listing.
  TextWriter* createText(std::string_view name);
  // Deletes the file: a link is removed itself, never the file it names;
  // a directory is refused.
  FileError remove(std::string_view name);
  // "SCRN:" is the screen; "LPT1:", "LPT2:", "COM1:", "COM2:" go where
  // the device map sends them (a regular file there is appended to, as
  // paper piles up on a printer); any other name is a file, created or
  // emptied.
  Channel* openChannel(std::string_view device);
  // The same; a print job opened for a CUPS destination carries `jobName`,
  // and one that sets pages itself sets them in `shape`.
  Channel* openChannel(std::string_view device, std::string_view jobName,
                       const PageShape& shape = {});

  void close(const void* file);
  void closeAll();
  std::size_t openCount() const;

  // What the last failure of this table's operations was, and its errno.
  FileError lastError() const { return error_; }
  int lastErrno() const { return errno_; }

 private:
  bool isOpenHere(const std::filesystem::path& path) const;
  bool isOpenHere(std::uint64_t device, std::uint64_t inode) const;
  int openFd(const std::filesystem::path& path, int flags);
  int openInput(std::string_view name);
  int openOutput(std::string_view name, bool fileOnly);
  std::filesystem::path devicePath(std::string_view port) const;
  void track(const void* file, int fd);
  void forget(const void* file);
  FileError fail(FileError value, int err);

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
  FileError error_ = FileError::none;
  int errno_ = 0;
};

// Trailing blanks are not part of a name held blank-padded.
std::string_view trimName(std::string_view name);

// The same file: the same device and inode when both are there; for a
// name not there yet, the same path once links and dots are resolved.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vestrope::platform
