#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/fault.h"

// A print job as the file table sees it: bytes in, then the end of the
// document. The system's print scheduler stands above the platform and
// is given to a file table as a factory; a program that was given none
// (the command-line programs) cannot open a port mapped to a queue.
namespace vestrope::platform {

// A device value that names a CUPS destination: "cups:QUEUE", or "cups:"
// alone for the user's default destination; "cups-raw:QUEUE" and
// "cups-pdf:QUEUE" the same, with the kind of job forced. Anything else
// is a path.
inline constexpr std::string_view kCupsPrefix = "cups:";
inline constexpr std::string_view kCupsRawPrefix = "cups-raw:";
inline constexpr std::string_view kCupsPdfPrefix = "cups-pdf:";
bool isCupsDestination(std::string_view value);
// The QUEUE of "cups:QUEUE" (it may carry an instance, "QUEUE/INSTANCE");
// empty for the default destination.
std::string cupsQueue(std::string_view value);

// What a job sends. Raw: the bytes as they are, for a printer that
// understands the printer set-up's control strings. Pages: the listing
// set as PDF pages, for any other printer. fromQueue: whichever the queue
// says it takes (raw for a raw queue, pages for any other).
enum class JobKind { fromQueue, raw, pages };
// The kind a destination value asks for ("cups-raw:", "cups-pdf:"), else
// fromQueue.
JobKind cupsJobKind(std::string_view value);

// The listing's pages, as a job that sets pages itself needs them to
// choose its font size: the lines the listing puts on a page and the
// characters of its widest line.
struct PageShape {
  int linesPerPage = 0;
  int lineWidth = 0;
};

// How the bytes of one send divide, for a job that sets pages itself:
// before `textFrom` the printer's own strings (left out), with a new page
// starting there when `newPage`; the line's text up to `textTo`; after it
// the end-of-line string, the line ending there when `lineEnd`. A raw job
// takes the bytes as they are. The default is all control strings.
struct ListingPiece {
  std::size_t textFrom = 0;
  std::size_t textTo = 0;
  bool newPage = false;
  bool lineEnd = false;
};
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
  // One piece of a listing; a raw job writes its bytes.
  virtual bool writePiece(std::string_view bytes, const ListingPiece& piece) {
    (void)piece;
    return write(bytes);
  }
  // Closes the document, so the job prints what it received; a job that
  // received no byte is cancelled instead. Later calls give the result of
  // the first.
  virtual bool finish() = 0;
  virtual int lastErrno() const = 0;
};

// A job to open: titled `title`, on `queue` (empty: the default
// destination), of `kind`, waiting no step longer than `timeoutMs`.
struct JobRequest {
  std::string queue;
  std::string title;
  JobKind kind = JobKind::fromQueue;
  PageShape shape;
  int timeoutMs = 0;
};

// Opens a job, or gives the fault (its errno in `err`) that kept it from
// being opened.
using PrintJobFactory = std::function<Result<std::unique_ptr<PrintJob>>(const JobRequest& request)>;

}  // namespace vestrope::platform
