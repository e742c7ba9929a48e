/*
 * Routes output to the one target a channel was made with: the screen, a print job or a
 * descriptor, tested in that order at each send. The count of bytes taken goes into sent_ and the
 * error of a failed print job or write into errno_, so the caller can tell what is left to send. A
 * regular file may gather its bytes in held_ instead, and flush() or finish() then writes out the
 * remainder.
 */
#include "platform/os/channel.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vestrope::platform {

Channel::Channel(std::unique_ptr<PrintJob> job)
    : fd_(-1), screen_(nullptr), wait_(nullptr), job_(std::move(job)) {}

Channel::~Channel() {
  if (fd_ >= 0) ::close(fd_);
}

bool Channel::gather() {
  struct stat info {};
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
    const bool ok = held_.size() < kGatherBytes && !failedOut_ ? true : flush();
    // Set after flush(), which zeroes sent_. The bytes were all added to held_ even if the
    // write-out failed, so sending them again would write them twice.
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

}  // namespace vestrope::platform
