#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "export/export_run.h"

namespace vestrope::cli {

// The export's output. A regular file is written into a temporary file in
// its directory and renamed over it only once it is complete and synced,
// so an interrupted or failed run leaves the old file as it was. Standard
// output, a FIFO or a device is written as it is.
class OutputFile final : public LineSink {
 public:
  // "-" or empty: standard output.
  static std::optional<OutputFile> open(const std::string& name, std::string& error);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile() override;

  bool write(std::string_view bytes) override;
  // Flushes; a temporary file is synced and renamed over the name.
  bool finish() override;
  int lastErrno() const override { return errno_; }

  // Removes the temporary file, leaving the name as it was.
  void abandon();
  const std::string& displayName() const { return display_; }

 private:
  OutputFile() = default;
  bool flush();
  void startWriteback();

  int fd_ = -1;
  bool ownsFd_ = false;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::optional<mode_t> mode_;
  std::string display_;
  std::string buffer_;
  // Bytes of the temporary file written so far, and how many of them the
  // disk was already asked to take.
  std::uint64_t written_ = 0;
  std::uint64_t started_ = 0;
  int errno_ = 0;
};

// SIGINT, SIGTERM and SIGHUP remove the temporary file being written and
// end the program by the signal; SIGPIPE is ignored, so a reader that goes
// away is a write error.
void installSignalHandlers();

}  // namespace vestrope::cli
