#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/screen.h"
#include "platform/os/print_job.h"
#include "platform/os/write_loop.h"

namespace vestrope::platform {

class FileTable;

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

}  // namespace vestrope::platform
