#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/screen.h"

namespace vestrope::platform {

// Why a file operation failed.
enum class FileError {
  none,
  missing,  // no such file or directory
  busy,     // this program has the file open: it cannot be deleted, emptied or re-created
  failed,   // any other failure of the system (permissions, a full disk, an I/O error)
};

class FileTable;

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
  // The number of whole or partial records the file holds.
  std::int64_t recordsPresent() const;
  int lastErrno() const { return errno_; }

 private:
  friend class FileTable;
  RecordFile(int fd, int recordLength, std::int64_t size);
  const std::vector<std::uint8_t>* block(std::int64_t index);

  int fd_;
  int recordLength_;
  std::int64_t size_;
  int errno_ = 0;
  // Blocks of the file kept in memory once read, so that the export's
  // many small reads cost no system call each. The database files are
  // addressed by 16-bit record numbers, so they stay small; a larger
  // (damaged) file only ever holds kMaxBlocks blocks here.
  std::unordered_map<std::int64_t, std::vector<std::uint8_t>> blocks_;
};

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
  bool failed() const { return errno_ != 0; }
  int lastErrno() const { return errno_; }

 private:
  friend class FileTable;
  explicit TextReader(int fd);
  bool fill();

  int fd_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool eof_ = false;
  int errno_ = 0;
};

// A text file written in order through a buffer. A write error is kept
// and reported by every later call; nothing is written after it.
class TextWriter {
 public:
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  bool write(std::string_view bytes);
  // Hands the buffer to the system.
  bool flush();
  bool failed() const { return errno_ != 0; }
  int lastErrno() const { return errno_; }

 private:
  friend class FileTable;
  explicit TextWriter(int fd);

  int fd_;
  std::string buffer_;
  int errno_ = 0;
};

// An output channel opened by device name: the screen ("SCRN:"), a
// printer or serial port, or a file. Every send goes out at once, in one
// system call where the target is a file or a device, so a failure shows
// at the send that met it.
class Channel {
 public:
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool isScreen() const { return screen_ != nullptr; }
  // On the screen every byte is a glyph written at the cursor, except
  // carriage return (13), which goes to column 1 of the next row.
  bool send(std::string_view bytes);
  // How many bytes of the last send went out: after a failure, the rest
  // is what still has to be sent.
  std::size_t lastSent() const { return sent_; }
  int lastErrno() const { return errno_; }

 private:
  friend class FileTable;
  explicit Channel(Screen* screen) : fd_(-1), screen_(screen) {}
  explicit Channel(int fd) : fd_(fd), screen_(nullptr) {}

  int fd_;
  Screen* screen_;
  std::size_t sent_ = 0;
  int errno_ = 0;
};

// Where the printer and serial device names go. Missing names take the
// defaults /dev/lp0, /dev/lp1, /dev/ttyS0, /dev/ttyS1.
using DeviceMap = std::map<std::string, std::string>;
DeviceMap defaultDevices();

// The program's open files, in one table so that all can be closed at
// once. Names follow the old machine's rules: blanks at the end of a name
// are not part of it, an existing file is found whatever the case of its
// letters, and a file that is open here cannot be deleted, emptied or
// opened for output again.
class FileTable {
 public:
  FileTable(Screen& screen, DeviceMap devices, std::filesystem::path directory = {});
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The path a name stands for: trailing blanks dropped, relative names
  // taken in the table's directory, an existing file found whatever the
  // case of its letters.
  std::filesystem::path resolve(std::string_view name) const;

  // Opens the file for reading and closes it again: proves that it is
  // there without ever creating it.
  FileError probe(std::string_view name);

  // Never creates a missing file.
  RecordFile* openRecords(std::string_view name, int recordLength, FileError* error = nullptr);
  TextReader* openText(std::string_view name, FileError* error = nullptr);
  // Creates the file, or empties it when it exists.
  TextWriter* createText(std::string_view name, FileError* error = nullptr);
  FileError remove(std::string_view name);
  // "SCRN:" is the screen; "LPT1:", "LPT2:", "COM1:", "COM2:" go where
  // the device map sends them; any other name is a file, created or
  // emptied.
  Channel* openChannel(std::string_view device, FileError* error = nullptr);

  void close(const void* file);
  void closeAll();
  std::size_t openCount() const;

  // errno of the last failure of this table's operations.
  int lastErrno() const { return errno_; }

 private:
  bool isOpenHere(const std::filesystem::path& path) const;
  bool isOpenHere(int fd) const;
  bool isOpenHere(std::uint64_t device, std::uint64_t inode) const;
  int openFd(std::string_view name, int flags, FileError* error);
  void track(const void* file, int fd);
  void forget(const void* file);
  FileError fail(FileError* error, FileError value, int err);

  Screen& screen_;
  DeviceMap devices_;
  std::filesystem::path directory_;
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
  int errno_ = 0;
};

// Trailing blanks are not part of a name held blank-padded.
std::string_view trimName(std::string_view name);

}  // namespace vestrope::platform
