#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/export_run.h"
#include "platform/os/atomic_writer.h"

namespace vestrope::cli {

// The export's output. A regular file (or the file a link names) is
// replaced atomically (platform::AtomicWriter): an interrupted or failed
// run leaves the old file as it was. Standard output, a FIFO or a device
// is written as it is.
class OutputFile final : public LineSink {
 public:
  // "-" or empty: standard output.
  static std::optional<OutputFile> open(const std::string& name, std::string& error);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile() override;

  bool write(std::string_view bytes) override;
  // Flushes; a replaced file is synced and renamed over the name.
  bool finish() override;
  int lastErrno() const override { return errno_; }

  // Removes the temporary file, leaving the name as it was.
  void abandon();
  const std::string& displayName() const { return display_; }

 private:
  OutputFile() = default;
  bool flush();
  // Bytes to the file or the descriptor, unbuffered.
  bool send(std::string_view bytes);

  std::optional<platform::AtomicWriter> file_;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::string display_;
  std::string buffer_;
  int errno_ = 0;
};

// The ending signals (platform::forEachEndingSignal) and the fault
// signals no sanitizer took remove the temporary file being written and
// end the program by the signal. SIGPIPE is ignored, so
// that a reader that goes away is a write error, and so is SIGXFSZ, so
// that a file grown past the size limit is one too (EFBIG).
void installSignalHandlers();

}  // namespace vestrope::cli
