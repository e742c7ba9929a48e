#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/export_run.h"
#include "platform/os/atomic_writer.h"
#include "tool/database_source.h"

namespace vestrope::tool {

// The export's output. A regular file (or the file a link names) is
// replaced atomically (platform::AtomicWriter): an interrupted or failed
// run leaves the old file as it was. Standard output, a FIFO or a device
// is written as it is.
class OutputFile final : public exporting::LineSink {
 public:
  // "-" or empty: standard output. The fault's reason is its one line
  // ("out.csv: is a directory").
  static platform::Result<OutputFile> open(const std::string& name);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile() override;

  platform::WriteStatus write(std::string_view bytes) override;
  // Flushes; a replaced file is synced and renamed over the name.
  platform::WriteStatus finish() override;

  // Removes the temporary file, leaving the name as it was.
  void abandon();
  const std::string& displayName() const { return display_; }

 private:
  OutputFile() = default;
  // The write fault with the errno that stopped the file.
  platform::WriteStatus failed() const;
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

// The words for an output that would land on a file of the suite
// ("db/NAME.DAT: is the database's NAME file; the export is not written
// over it"), `notWritten` closing them; none for any other output. The
// suite's files are the source's database, state and set-up table, any
// suite state, and any file (or a link's target) by a database file's or
// the set-up table's usual name. Every program writing a file asks this
// first, whatever else it was told.
std::optional<std::string> refusedOutput(
    const std::string& output, DatabaseSource& source,
    std::string_view notWritten = "the export is not written over it");

// Whether `output` names standard output ("-", or empty).
inline bool isStandardOutput(std::string_view output) { return output.empty() || output == "-"; }

}  // namespace vestrope::tool
