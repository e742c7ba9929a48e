#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace vestrope::platform {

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

}  // namespace vestrope::platform
