#include "platform/os/record_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vestrope::platform {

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
  if (bytes_ == nullptr) {
    loadErrno_ = ENOMEM;
    return;
  }
  if (!readFully(fd_, bytes_.get(), size_, 0)) {
    loadErrno_ = errno;
    bytes_.reset();
    return;
  }
  held_ = static_cast<std::size_t>(size_);
}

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
  if (loadErrno_ != 0) {
    errno_ = loadErrno_;
    return false;
  }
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

}  // namespace vestrope::platform
