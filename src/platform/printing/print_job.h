#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/print_job.h"

// Printing through the system's print scheduler (CUPS). Nothing here
// knows the program: it takes a queue name and bytes. Only the screen
// program links it, and gives its file table the factory below.
namespace vestrope::printing {

// Opens jobs with PrintJob::create.
platform::PrintJobFactory cupsPrintJobs();

// One raw job on a CUPS queue: the document format is raw, so no filter
// of the scheduler touches a byte, and the printer receives exactly what
// was written. The document is started at the first byte, so a job that
// never received one can be cancelled before anything reaches the printer.
class PrintJob final : public platform::PrintJob {
 public:
  // Connects to the scheduler (CUPS_SERVER, the client configuration or
  // the local default), finds the queue (empty: the user's default
  // destination, as lp would choose it), refuses a queue that is stopped
  // or not accepting jobs, and creates the job titled `title`. No step
  // waits longer than `timeoutMs`. Null on failure, with an errno value
  // in `err`: ECONNREFUSED/ENOENT for no scheduler, ENODEV for an unknown
  // queue or no default, EBUSY for a stopped or rejecting queue, EINVAL
  // for a name no queue can have, EACCES when the scheduler refuses.
  static std::unique_ptr<PrintJob> create(std::string_view queue, const std::string& title,
                                          int timeoutMs, int& err);
  ~PrintJob() override;
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Sends all of `bytes` into the document, at once: a failure shows at
  // the write that met it. After one, the connection is given up and
  // every later write fails too.
  bool write(std::string_view bytes) override;
  // Closes the document, so the job prints what it received; a job that
  // received no byte is cancelled instead. Later calls give the result of
  // the first. The destructor finishes a job that was not finished.
  bool finish() override;

  int lastErrno() const override { return errno_; }

 private:
  struct Connection;
  PrintJob(Connection* connection, std::string queue, std::string title, int jobId);
  bool fail(int err);

  Connection* connection_;
  std::string queue_;
  std::string title_;
  int jobId_;
  bool started_ = false;
  bool broken_ = false;
  bool finished_ = false;
  bool finishedOk_ = false;
  int errno_ = 0;
};

}  // namespace vestrope::printing
