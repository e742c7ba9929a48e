#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A print job as the file table sees it: bytes in, then the end of the
// document. The system's print scheduler stands above the platform and
// is given to a file table as a factory; a program that was given none
// (the command-line programs) cannot open a port mapped to a queue.
namespace vestrope::platform {

// A device value that names a CUPS destination: "cups:QUEUE", or "cups:"
// alone for the user's default destination. Anything else is a path.
inline constexpr std::string_view kCupsPrefix = "cups:";
bool isCupsDestination(std::string_view value);
// The QUEUE of "cups:QUEUE" (it may carry an instance, "QUEUE/INSTANCE");
// empty for the default destination.
std::string cupsQueue(std::string_view value);
// Whether a queue can have the name (empty, the default destination, can):
// the scheduler's own rule for queue and instance names, printable ASCII
// without blanks, slashes, quotes, '#' or '?', at most 127 bytes each.
bool isValidQueue(std::string_view queue);

class PrintJob {
 public:
  virtual ~PrintJob() = default;
  // Sends all of `bytes` into the document; a failure shows at the write
  // that met it, and every later write fails too.
  virtual bool write(std::string_view bytes) = 0;
  // Closes the document, so the job prints what it received; a job that
  // received no byte is cancelled instead. Later calls give the result of
  // the first.
  virtual bool finish() = 0;
  virtual int lastErrno() const = 0;
};

// Opens a job titled `title` on `queue` (empty: the default destination),
// waiting no step longer than `timeoutMs`; null on failure, with an errno
// value in `err`.
using PrintJobFactory = std::function<std::unique_ptr<PrintJob>(
    std::string_view queue, const std::string& title, int timeoutMs, int& err)>;

}  // namespace vestrope::platform
