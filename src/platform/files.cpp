/*
 * Turns names into open files and hands out objects that read or write them. A FileTable open
 * resolves the name, opens it without blocking, checks what the descriptor is, wraps it in an
 * object kept in one of the table's lists, and tracks its device and inode so that later opens and
 * deletes can refuse a busy file. The pointers handed out stay the table's: close() or closeAll()
 * destroys the object, whose destructor closes the descriptor. Text writers and gathering channels
 * buffer their bytes, so a failure may show only at a later call.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/signals.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vestrope::platform {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The variable counts only as a decimal number from 1 to 86,400,000 (24 hours in milliseconds)
// with nothing after it: 5000 is taken, while 5s, 0 and 90000000 give the default. A number too
// large for long comes back from strtol as the largest long and fails the range check, and the
// upper limit makes the cast to int exact.
int deviceTimeoutMs() {
  const char* text = std::getenv(kDeviceTimeoutVariable);
  if (text == nullptr || *text == '\0') return kDeviceTimeoutMs;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 24L * 60 * 60 * 1000) return kDeviceTimeoutMs;
  return static_cast<int>(value);
}

}  // namespace

std::string_view trimName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// The colon is required: "lpt1: " is a port, while "LPT1" is an ordinary file name.
bool isPortName(std::string_view name) {
  std::string u = upper(trimName(name));
  return u == "LPT1:" || u == "LPT2:" || u == "COM1:" || u == "COM2:";
}

DeviceMap defaultDevices() {
  return {{"LPT1:", std::string(kCupsPrefix)},
          {"LPT2:", "/dev/lp0"},
          {"COM1:", "/dev/ttyS0"},
          {"COM2:", "/dev/ttyS1"}};
}

// ---- RecordFile ----

RecordFile::RecordFile(int fd, int recordLength, std::int64_t size)
    : fd_(fd),
      recordLength_(recordLength),
      size_(std::clamp<std::int64_t>(size, 0, kRecordBytesHeld)) {
  load();
  shapeRecords();
}

RecordFile::~RecordFile() { ::close(fd_); }

namespace {

// Reads `want` bytes from `offset` into `out`; bytes the file no longer
// has (it shrank) are zeros. False with errno on a read error.
bool readFully(int fd, std::uint8_t* out, std::int64_t want, std::int64_t offset) {
  std::int64_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd, out + got, static_cast<std::size_t>(want - got), offset + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  std::memset(out + got, 0, static_cast<std::size_t>(want - got));
  return true;
}

// Memory for a whole file: the fresh pages are faulted in by the read,
// so whole 2 MiB stretches are offered to the system as huge pages (one
// fault each instead of 512); the rest of the buffer stays in small pages,
// so no more memory is resident than the file's bytes.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::uint8_t* allocateBytes(std::size_t bytes) {
  if (bytes < kHugePage) return static_cast<std::uint8_t*>(std::malloc(bytes));
  // aligned_alloc wants a multiple of the alignment, hence the rounding up, while the advice
  // covers only stretches the file fills. For 4,980,736 bytes the capacity is 6,291,456, three
  // stretches, of which the first two are offered.
  const std::size_t capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* at = std::aligned_alloc(kHugePage, capacity);
  if (at != nullptr) ::madvise(at, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
  return static_cast<std::uint8_t*>(at);
}

}  // namespace

// One read of the whole file: the export then takes every record from
// memory, with no system call and no copy.
void RecordFile::load() {
  if (size_ == 0) return;
  bytes_.reset(allocateBytes(static_cast<std::size_t>(size_)));
  // The open still succeeds without memory; later reads of a valid record number then report
  // ENOMEM.
  if (bytes_ == nullptr) {
    loadErrno_ = ENOMEM;
    return;
  }
  if (!readFully(fd_, bytes_.get(), size_, 0)) {
    loadErrno_ = errno;
    bytes_.reset();
    return;
  }
  // Set only after the read succeeded: while held_ is 0 no record counts as held, so the inline
  // view() never touches a missing buffer.
  held_ = static_cast<std::size_t>(size_);
}

// Works out the layout from the bytes already in memory, so another length needs no new read. With
// 250 bytes and a length of 100, three records are present, two are held whole, and last_ takes
// the 50 bytes from offset 200 followed by 50 zeros. A length of 0 or less gives no records and
// empty buffers.
void RecordFile::shapeRecords() {
  const auto length = static_cast<std::size_t>(std::max(recordLength_, 0));
  recordsPresent_ = recordLength_ > 0 ? (size_ + recordLength_ - 1) / recordLength_ : 0;
  heldRecords_ = recordLength_ > 0 ? static_cast<std::int64_t>(held_) / recordLength_ : 0;
  zeros_.assign(length, 0);
  last_.clear();
  if (length == 0 || held_ % length == 0) return;
  const std::size_t start = held_ / length * length;
  last_.assign(length, 0);
  std::memcpy(last_.data(), bytes_.get() + start, held_ - start);
}

void RecordFile::setRecordLength(int recordLength) {
  recordLength_ = recordLength;
  shapeRecords();
}

bool RecordFile::viewNotWhole(std::int64_t record, std::span<const std::uint8_t>& out) {
  out = {};
  if (record < 1 || recordLength_ <= 0) {
    errno_ = EINVAL;
    return false;
  }
  // Tested before zeros are handed out; otherwise a file that could not be read would pass for one
  // full of zero records.
  if (loadErrno_ != 0) {
    errno_ = loadErrno_;
    return false;
  }
  // Only the number after the last whole record can be the cut-short one. With 250 bytes and a
  // length of 100, record 3 gives last_ and record 4 gives zeros_.
  out = record == heldRecords_ + 1 && !last_.empty() ? last_ : zeros_;
  return true;
}

bool RecordFile::read(std::int64_t record, std::vector<std::uint8_t>& out) {
  std::span<const std::uint8_t> bytes;
  if (!view(record, bytes)) {
    out.assign(static_cast<std::size_t>(std::max(recordLength_, 0)), 0);
    return false;
  }
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// ---- TextReader ----

TextReader::TextReader(int fd) : fd_(fd), buffer_(new char[kTextReadPiece]) {}

TextReader::~TextReader() { ::close(fd_); }

// Makes sure that at least one unread byte is in the buffer. Each read starts at the front and
// overwrites the piece before it, so anything still pointing into buffer_ must be copied first.
// The end and an error are both remembered, and neither is followed by another read.
bool TextReader::fill() {
  if (position_ < length_) return true;
  if (eof_ || errno_ != 0) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.get(), kTextReadPiece);
    if (n < 0) {
      if (errno == EINTR) continue;
      errno_ = errno;
      return false;
    }
    position_ = 0;
    length_ = static_cast<std::size_t>(n);
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

// Also true after a read error; failed() tells the two apart.
bool TextReader::atEnd() { return !fill(); }

namespace {

// The first CR or LF in [begin, stop), or stop; 16 bytes at a time.
const char* findLineEnd(const char* begin, const char* stop) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; stop - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bit i is set when byte i is a CR or LF, so the number of trailing zeros is the place of the
    // first one: CR LF at bytes 5 and 6 gives 0x60, and so 5.
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (found != 0) return p + std::countr_zero(static_cast<unsigned>(found));
  }
#endif
  // The last bytes, fewer than 16, go one by one, since a full load would read past stop. Without
  // SSE2 the whole range does.
  return std::find_if(p, stop, [](char c) { return c == '\r' || c == '\n'; });
}

}  // namespace

bool TextReader::readLine(std::string& line) {
  std::string_view view;
  const bool ok = readLine(view);
  line.assign(view);
  return ok;
}

// Returns a view into the buffer where it can, and into spill_ when the line reaches the end of a
// piece. For A, LF, B and no final line end, the calls give A, then B, then false; a LF after B
// would add no empty line.
bool TextReader::readLine(std::string_view& line) {
  line = {};
  if (!fill()) return false;
  // A line that runs on past the buffer is gathered in spill_.
  bool spilled = false;
  spill_.clear();
  for (;;) {
    // The line has begun but no line end came. At the end of the file the gathered bytes are the
    // last line; after a read error the call fails with an empty line.
    if (!fill()) {
      if (errno_ != 0) return false;
      line = spill_;
      return true;
    }
    const char* begin = buffer_.get() + position_;
    const char* stop = buffer_.get() + length_;
    const char* end = findLineEnd(begin, stop);
    position_ += static_cast<std::size_t>(end - begin);
    if (end == stop) {
      spill_.append(begin, end);
      spilled = true;
      continue;
    }
    const char terminator = *end;
    ++position_;
    if (spilled) spill_.append(begin, end);
    line = spilled ? std::string_view(spill_) : std::string_view(begin, end);
    if (terminator == '\r') {
      // The LF of a CR LF may come with the next read, which takes the
      // buffer the line lies in.
      if (position_ == length_ && !spilled) {
        spill_.assign(begin, end);
        line = spill_;
      }
      // If this finds the end or an error, the line is still returned, and the error shows at the
      // next call.
      if (fill() && buffer_[position_] == '\n') ++position_;
    }
    return true;
  }
}

// ---- TextWriter ----

TextWriter::TextWriter(int fd, const DeviceWait* wait) : fd_(fd), wait_(wait) {
  // A file appended to (a port mapped to a file) is cut back only to its
  // own part.
  struct stat info {};
  // A port mapped to a file of 500 bytes gives a base_ of 500, so cutTo(200) leaves 700 bytes. A
  // file that createText() has just emptied gives 0.
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode))
    base_ = static_cast<std::uint64_t>(info.st_size);
  buffer_.reserve(kWritePiece);
}

TextWriter::~TextWriter() {
  if (fd_ < 0) return;
  // The result of this flush goes unreported, so a caller that needs it must call close() first.
  flush();
  ::close(fd_);
}

bool TextWriter::sendBuffer() {
  if (buffer_.empty()) return true;
  std::size_t sent = 0;
  const bool ok = writeAll(fd_, buffer_, errno_, &sent, wait_);
  written_ += sent;
  // Emptied even after a failure: the kept errno_ stops every later write, and written_ already
  // counts the part that went out.
  buffer_.clear();
  return ok;
}

// The buffer never grows past one piece: what would overflow it goes out
// first, and bytes of a piece or more go out as they are.
bool TextWriter::writeOut(std::string_view bytes) {
  if (errno_ != 0) return false;
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  // With 1,048,000 bytes held, 1,000 more would pass the piece of 1,048,576, so the held bytes go
  // out and the 1,000 start a new piece. Held bytes also go ahead of a large direct write, which
  // keeps the file in order.
  if (buffer_.size() + bytes.size() > kWritePiece) {
    if (!sendBuffer()) return false;
    if (bytes.size() >= kWritePiece) {
      std::size_t sent = 0;
      const bool ok = writeAll(fd_, bytes, errno_, &sent, wait_);
      written_ += sent;
      return ok;
    }
  }
  buffer_.append(bytes);
  return true;
}

bool TextWriter::flush() {
  if (errno_ != 0) return false;
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  return sendBuffer();
}

bool TextWriter::close() {
  if (fd_ < 0) {
    if (errno_ == 0) errno_ = EBADF;
    return false;
  }
  // After a failed write the file stays open, so that it can still be cut
  // back; the table closes it.
  if (!flush()) return false;
  const int result = ::close(fd_);
  // Cleared whatever close returned: on Linux the descriptor is gone even after an error, and its
  // number may soon belong to another file.
  fd_ = -1;
  if (result != 0) {
    errno_ = errno;
    return false;
  }
  return true;
}

bool TextWriter::cutTo(std::uint64_t length) {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ::ftruncate(fd_, static_cast<off_t>(base_ + length)) == 0;
}

// ---- Channel ----

Channel::Channel(std::unique_ptr<PrintJob> job)
    : fd_(-1), screen_(nullptr), wait_(nullptr), job_(std::move(job)) {}

Channel::~Channel() {
  if (fd_ >= 0) ::close(fd_);
}

bool Channel::gather() {
  struct stat info {};
  // The screen and print jobs have no descriptor and so never gather; held_ stays empty for them,
  // and flush() simply succeeds.
  gathering_ = fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  if (gathering_) held_.reserve(kGatherBytes);
  return gathering_;
}

bool Channel::flush() {
  sent_ = 0;
  if (held_.empty()) return true;
  std::size_t accepted = 0;
  const bool ok = writeAll(fd_, held_, errno_, &accepted, wait_);
  // Exactly what the file took leaves the buffer: a retry sends the rest.
  held_.erase(0, accepted);
  // Makes the next gathering send() retry at once instead of waiting for a full buffer.
  failedOut_ = !ok;
  return ok;
}

bool Channel::finish() {
  if (gathering_ && !flush()) return false;
  if (job_ == nullptr || job_->finish()) return true;
  errno_ = job_->lastErrno();
  return false;
}

bool Channel::send(std::string_view bytes) {
  if (screen_ != nullptr) {
    // AB, CR, CD becomes a write of AB, a new line and a write of CD. A LF gets no such treatment
    // and is passed on with the text.
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r') {
        screen_->write(bytes.substr(start, i - start));
        screen_->newLine();
        start = i + 1;
      }
    }
    screen_->write(bytes.substr(start));
    sent_ = bytes.size();
    return true;
  }
  if (job_ != nullptr) {
    // A job whose connection broke takes nothing more: the rest of the
    // piece is all still to be sent.
    const bool ok = job_->write(bytes);
    sent_ = ok ? bytes.size() : 0;
    if (!ok) errno_ = job_->lastErrno();
    return ok;
  }
  if (gathering_) {
    held_.append(bytes);
    // With 1,000,000 bytes held, a send of 50,000 passes the limit of 1,048,576 and writes
    // everything out. flush() sets sent_ to 0, so the count is stored after it.
    const bool ok = held_.size() < kGatherBytes && !failedOut_ ? true : flush();
    sent_ = bytes.size();
    return ok;
  }
  return writeAll(fd_, bytes, errno_, &sent_, wait_);
}

bool Channel::send(std::string_view bytes, const ListingPiece& piece) {
  if (job_ == nullptr) return send(bytes);
  const bool ok = job_->writePiece(bytes, piece);
  sent_ = ok ? bytes.size() : 0;
  if (!ok) errno_ = job_->lastErrno();
  return ok;
}

// ---- FileTable ----

namespace {

// The path as given wins if it exists; otherwise each part is matched in turn against its
// directory. With REPORTS/may.txt on disk under /data, the name reports/MAY.TXT finds REPORTS in
// /data, then may.txt in /data/REPORTS. If several entries differ only in case, the first one
// listed is taken.
std::filesystem::path resolveIn(const std::filesystem::path& directory, std::string_view name) {
  namespace fs = std::filesystem;
  fs::path given{std::string(trimName(name))};
  if (given.empty()) return given;
  fs::path base = given.is_absolute() || directory.empty() ? fs::path() : directory;
  fs::path full = base / given;
  std::error_code ec;
  if (fs::exists(full, ec)) return full;

  // Find each missing part whatever the case of its letters.
  fs::path built = given.is_absolute() ? given.root_path() : base;
  bool searching = true;
  for (const fs::path& part : given.relative_path()) {
    fs::path next = built / part;
    if (searching && !fs::exists(next, ec)) {
      bool found = false;
      // An empty path cannot be listed, so the current directory is searched as ".", while the
      // result stays relative.
      fs::path dir = built.empty() ? fs::path(".") : built;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (equalsIgnoringCase(candidate, part.string())) {
          next = built / candidate;
          found = true;
          break;
        }
      }
      // Nothing can exist below a missing part, so the remaining parts are appended as given. The
      // result is still a path at which a new file can be created.
      if (!found) searching = false;
    }
    built = next;
  }
  return built;
}

}  // namespace

std::filesystem::path suiteDirectory(const std::filesystem::path& statePath) {
  return statePath.parent_path();
}

FileTable::FileTable(Screen& screen, DeviceMap devices, std::filesystem::path directory)
    : screen_(screen), devices_(std::move(devices)), directory_(std::move(directory)) {
  // try_emplace leaves the caller's entries alone and adds only missing ports. Keys must be in
  // upper case with the colon, because deviceTarget() looks them up that way.
  for (auto& [name, path] : defaultDevices()) devices_.try_emplace(name, path);
  wait_.timeoutMs = deviceTimeoutMs();
}

FileTable::~FileTable() { closeAll(); }

std::filesystem::path FileTable::resolve(std::string_view name) const {
  return resolveIn(directory_, name);
}

DeviceTarget FileTable::deviceTarget(std::string_view name) const {
  DeviceTarget target;
  if (!isPortName(name)) return target;
  auto found = devices_.find(upper(trimName(name)));
  if (found == devices_.end()) return target;
  if (isCupsDestination(found->second)) {
    target.cups = true;
    target.queue = cupsQueue(found->second);
    target.kind = cupsJobKind(found->second);
    return target;
  }
  target.path = resolveIn(directory_, found->second);
  return target;
}

std::filesystem::path FileTable::devicePath(std::string_view port) const {
  return deviceTarget(port).path;
}

std::filesystem::path FileTable::outputPath(std::string_view name) const {
  return isPortName(name) ? devicePath(name) : resolve(name);
}

// Only failures pass through here, so a later success leaves the last error standing.
FileError FileTable::fail(FileError value, int err) {
  error_ = value;
  errno_ = err;
  return value;
}

// Never waits: a FIFO without its other end fails at once (or, read,
// opens at once) instead of blocking the program.
int FileTable::openFd(const std::filesystem::path& path, int flags) {
  if (path.empty()) {
    fail(FileError::missing, ENOENT);
    return -1;
  }
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    int err = errno;
    fail(err == ENOENT || err == ENOTDIR ? FileError::missing : FileError::failed, err);
    return -1;
  }
  struct stat info {};
  // A directory can be opened for reading without an error, so it is turned away here.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    fail(FileError::failed, EISDIR);
    return -1;
  }
  return fd;
}

int FileTable::openInput(std::string_view name) {
  // The name alone decides: a port is refused even when the device map sends it to a regular file.
  if (isPortName(name)) {
    fail(FileError::notFile, EINVAL);
    return -1;
  }
  int fd = openFd(resolve(name), O_RDONLY);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fail(FileError::notFile, EINVAL);
    return -1;
  }
  return fd;
}

// A port is never created and never emptied; a file is created or
// emptied, but never a device. `fileOnly` refuses a FIFO or socket too.
int FileTable::openOutput(std::string_view name, bool fileOnly) {
  const bool port = isPortName(name);
  if (port && deviceTarget(name).cups) {
    fail(FileError::notFile, EINVAL);
    return -1;
  }
  std::filesystem::path path = port ? devicePath(name) : resolve(name);
  // This comes before the open, so that a file in use here is never emptied. A port is checked by
  // its descriptor further down.
  if (!port && !path.empty() && isOpenHere(path)) {
    fail(FileError::busy, EBUSY);
    return -1;
  }
  // O_TRUNC is left out of the flags: the content goes only once fstat has shown a regular file.
  int fd = openFd(path, port ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT);
  if (fd < 0) return -1;
  // The errno argument is read before the descriptor is closed, so close cannot change the error
  // reported.
  auto refuse = [&](FileError value, int err) {
    ::close(fd);
    fail(value, err);
    return -1;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return refuse(FileError::failed, errno);
  if (S_ISBLK(info.st_mode)) return refuse(FileError::notFile, EINVAL);
  if (port) {
    if (isOpenHere(info.st_dev, info.st_ino)) return refuse(FileError::busy, EBUSY);
  } else if (S_ISREG(info.st_mode)) {
    if (::ftruncate(fd, 0) != 0) return refuse(FileError::failed, errno);
  } else if (fileOnly && !S_ISCHR(info.st_mode)) {
    return refuse(FileError::notFile, EINVAL);
  }
  return fd;
}

// Device and inode identify the file itself, so it is found under another spelling, through a link
// or by a second hard link.
bool FileTable::isOpenHere(std::uint64_t device, std::uint64_t inode) const {
  for (const Identity& id : identities_) {
    if (id.device == device && id.inode == inode) return true;
  }
  return false;
}

bool FileTable::isOpenHere(const std::filesystem::path& path) const {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && isOpenHere(info.st_dev, info.st_ino);
}

// Every successful open must end here, or the busy checks would miss the file. The screen and
// print jobs pass -1 and keep zeros.
void FileTable::track(const void* file, int fd) {
  Identity id{file, 0, 0};
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0) {
    id.device = info.st_dev;
    id.inode = info.st_ino;
  }
  identities_.push_back(std::move(id));
}

FileError FileTable::probe(std::string_view name) {
  int fd = openInput(name);
  if (fd < 0) return error_;
  ::close(fd);
  return FileError::none;
}

namespace {

// A file made over `fd`, which closes it; when no memory can be had for
// it, the descriptor is closed here.
template <class File, class Make>
std::unique_ptr<File> owning(int fd, Make make) {
  try {
    return std::unique_ptr<File>(make());
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw;
  }
}

}  // namespace

RecordFile* FileTable::openRecords(std::string_view name, int recordLength) {
  int fd = openInput(name);
  if (fd < 0) return nullptr;
  struct stat info {};
  ::fstat(fd, &info);
  // The constructor reads the file at once, up to this size, so bytes added to it later are not
  // seen.
  records_.push_back(
      owning<RecordFile>(fd, [&] { return new RecordFile(fd, recordLength, info.st_size); }));
  track(records_.back().get(), fd);
  return records_.back().get();
}

TextReader* FileTable::openText(std::string_view name) {
  int fd = openInput(name);
  if (fd < 0) return nullptr;
  readers_.push_back(owning<TextReader>(fd, [&] { return new TextReader(fd); }));
  track(readers_.back().get(), fd);
  return readers_.back().get();
}

TextWriter* FileTable::createText(std::string_view name) {
  int fd = openOutput(name, true);
  if (fd < 0) return nullptr;
  writers_.push_back(std::unique_ptr<TextWriter>(new TextWriter(fd, &wait_)));
  track(writers_.back().get(), fd);
  return writers_.back().get();
}

FileError FileTable::remove(std::string_view name) {
  if (isPortName(name)) return fail(FileError::notFile, EINVAL);
  std::filesystem::path path = resolve(name);
  if (path.empty()) return fail(FileError::missing, ENOENT);
  // stat follows links, so a link to a file open here is busy and a link to a directory is refused
  // below, although unlink would take only the link.
  if (isOpenHere(path)) return fail(FileError::busy, EBUSY);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return fail(FileError::failed, EISDIR);
  // unlink takes a link itself away, never the file it names.
  if (::unlink(path.c_str()) != 0) {
    int err = errno;
    return fail(err == ENOENT || err == ENOTDIR ? FileError::missing : FileError::failed, err);
  }
  return FileError::none;
}

Channel* FileTable::openChannel(std::string_view device) {
  return openChannel(device, std::string_view());
}

Channel* FileTable::openChannel(std::string_view device, std::string_view jobName,
                                const PageShape& shape) {
  if (DeviceTarget target = deviceTarget(device); target.cups) {
    // A name no queue can have is refused before the scheduler is asked;
    // a program without print jobs has no printer there.
    int err = isValidQueue(target.queue) ? ENODEV : EINVAL;
    std::unique_ptr<PrintJob> job;
    if (err != EINVAL && printJobs_)
      job = printJobs_({target.queue, std::string(jobName), target.kind, shape, wait_.timeoutMs},
                       err);
    if (job == nullptr) {
      fail(FileError::failed, err);
      return nullptr;
    }
    channels_.push_back(std::unique_ptr<Channel>(new Channel(std::move(job))));
    track(channels_.back().get(), -1);
    return channels_.back().get();
  }
  if (equalsIgnoringCase(trimName(device), "SCRN:")) {
    channels_.push_back(std::unique_ptr<Channel>(new Channel(&screen_)));
    track(channels_.back().get(), -1);
    return channels_.back().get();
  }
  // With fileOnly false a FIFO is accepted too, unlike in createText().
  int fd = openOutput(device, false);
  if (fd < 0) return nullptr;
  channels_.push_back(std::unique_ptr<Channel>(new Channel(fd, &wait_)));
  track(channels_.back().get(), fd);
  return channels_.back().get();
}

void FileTable::forget(const void* file) {
  std::erase_if(identities_, [file](const Identity& id) { return id.file == file; });
}

// Only the address is compared, so one call serves all four lists, and a pointer the table does
// not hold changes nothing. Destroying the match flushes a TextWriter, closes the descriptor and
// leaves the caller's pointer dangling.
void FileTable::close(const void* file) {
  forget(file);
  std::erase_if(records_, [file](const auto& p) { return p.get() == file; });
  std::erase_if(readers_, [file](const auto& p) { return p.get() == file; });
  std::erase_if(writers_, [file](const auto& p) { return p.get() == file; });
  std::erase_if(channels_, [file](const auto& p) { return p.get() == file; });
}

void FileTable::closeAll() {
  identities_.clear();
  records_.clear();
  readers_.clear();
  writers_.clear();
  channels_.clear();
}

std::size_t FileTable::openCount() const {
  return records_.size() + readers_.size() + writers_.size() + channels_.size();
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  struct stat first {};
  struct stat second {};
  const bool firstThere = ::stat(a.c_str(), &first) == 0;
  const bool secondThere = ::stat(b.c_str(), &second) == 0;
  if (firstThere && secondThere)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  // A file that is there cannot be one that is missing, so paths are compared only when both are
  // missing.
  if (firstThere || secondThere) return false;
  std::error_code ec;
  // absolute() makes a bare name comparable with a full path: run in /data, new.txt and
  // /data/new.txt compare equal.
  std::filesystem::path x = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  std::filesystem::path y = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  return !ec && x == y;
}

}  // namespace vestrope::platform
