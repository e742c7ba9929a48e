#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vestrope::platform {

class FileTable;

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

}  // namespace vestrope::platform
