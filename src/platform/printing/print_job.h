#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/print_job.h"

// Printing through the system's print scheduler (CUPS). Nothing here
// knows the program: it takes a queue name and bytes. Only the screen
// program links it, and gives its file table the factory below.
namespace vestrope::printing {

// Opens raw jobs with PrintJob::create.
platform::PrintJobFactory cupsPrintJobs();

// The fault of a queue that could not be asked or given a job: `err` is
// the errno value that says why.
platform::Fault queueFault(std::string_view queue, int err);

inline constexpr std::string_view kRawFormat = "application/vnd.cups-raw";
inline constexpr std::string_view kPdfFormat = "application/pdf";

// What a job's document is. Raw (the default): no filter of the scheduler
// touches a byte, and the printer receives exactly what was written. A
// PDF: the queue's filters make of it what its printer takes, on the
// paper `media` names (a PWG media name, "iso_a4_210x297mm"; empty for
// the queue's default paper).
struct JobFormat {
  std::string documentFormat{kRawFormat};
  std::string media;
};
inline JobFormat pdfFormat(std::string media) {
  return {std::string(kPdfFormat), std::move(media)};
}

// What the scheduler's job-state (an IPP enum: 3 pending ... 9
// completed) and job-state-reasons say of a job the program is still
// sending or has just closed: empty while it may print, else why it will
// not, in words for a message. A job that ended cancelled or aborted, or
// whose printer refused its document, fails; a job pending, held,
// printing or stopped at its printer is fine, since a printer takes its
// time and the program never waits for one.
std::string_view jobFault(int state, const std::vector<std::string>& reasons);

// One job on a CUPS queue, its document sent as it is written (a PDF job
// gets its pages as they are drawn). The document is started at the first
// byte, so a job that never received one can be cancelled before anything
// reaches the printer.
class PrintJob final : public platform::PrintJob {
 public:
  // Connects to the scheduler (CUPS_SERVER, the client configuration or
  // the local default), finds the queue (empty: the user's default
  // destination, as lp would choose it), refuses a queue that is stopped
  // or not accepting jobs, and creates the job titled `title`. No step
  // waits longer than `timeoutMs`. On failure the fault names the queue
  // and gives an errno value in `err`: ECONNREFUSED/ENOENT for no scheduler, ENODEV for an unknown
  // queue or no default, EBUSY for a stopped or rejecting queue, EINVAL
  // for a name no queue can have, EACCES when the scheduler refuses.
  static platform::Result<std::unique_ptr<PrintJob>> create(std::string_view queue,
                                                            const std::string& title, int timeoutMs,
                                                            const JobFormat& format = {});
  ~PrintJob() override;
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Sends all of `bytes` into the document, at once: a failure shows at
  // the write that met it. After one, the connection is given up and
  // every later write fails too. Every half second or so a write first
  // asks the scheduler how the job stands: a job it ended (jobFault)
  // fails the write with EIO, and nothing of it is sent.
  bool write(std::string_view bytes) override;
  // Closes the document, so the job prints what it received; a job that
  // received no byte is cancelled instead. Later calls give the result of
  // the first. The destructor finishes a job that was not finished. A
  // closed job the scheduler has ended already fails with EIO.
  bool finish() override;

  int lastErrno() const override { return errno_; }
  // Why the scheduler ended the job, when that failed a write or the
  // finish (jobFault's words); else empty.
  std::string_view faultText() const { return faultText_; }

 private:
  struct Connection;
  PrintJob(Connection* connection, std::string queue, std::string title, int jobId,
           std::string documentFormat, int timeoutMs);
  bool fail(int err);
  // 0 while the job may print; else the errno a write or the finish
  // fails with (faultText_ then says why). While the document is being
  // sent its connection is busy, and a second one asks.
  int askJob(bool whileSending);

  Connection* connection_;
  std::string queue_;
  std::string title_;
  int jobId_;
  std::string documentFormat_;
  int timeoutMs_;
  bool started_ = false;
  bool broken_ = false;
  bool finished_ = false;
  bool finishedOk_ = false;
  int errno_ = 0;
  std::string_view faultText_;
};

}  // namespace vestrope::printing
