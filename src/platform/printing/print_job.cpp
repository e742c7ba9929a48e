#include "platform/printing/print_job.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <cerrno>
#include <string_view>

namespace vestrope::printing {

namespace {

// The scheduler never gets a password from this program: a prompt would
// write over the screen. A queue that asks for one cannot be opened.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

int errnoOfStatus(ipp_status_t status, http_t* http) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return EACCES;
    case IPP_STATUS_ERROR_NOT_FOUND:
      return ENODEV;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
      return EBUSY;
    default:
      break;
  }
  int err = http != nullptr ? httpError(http) : 0;
  return err != 0 ? err : EIO;
}

bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

}  // namespace

struct PrintJob::Connection {
  http_t* http;
};

platform::PrintJobFactory cupsPrintJobs() {
  return [](const platform::JobRequest& request, int& err) -> std::unique_ptr<platform::PrintJob> {
    return PrintJob::create(request.queue, request.title, request.timeoutMs, err);
  };
}

std::unique_ptr<PrintJob> PrintJob::create(std::string_view queue, const std::string& title,
                                           int timeoutMs, int& err, const JobFormat& format) {
  std::string name(queue);
  std::string instance;
  if (!platform::isValidQueue(queue)) {
    err = EINVAL;
    return nullptr;
  }
  if (auto slash = name.find('/'); slash != std::string::npos) {
    instance = name.substr(slash + 1);
    name.resize(slash);
  }

  // The server is looked up again for every job, so the environment of
  // the moment counts.
  cupsSetServer(nullptr);
  cupsSetPasswordCB2(noPassword, nullptr);
  errno = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              timeoutMs, nullptr);
  if (http == nullptr) {
    err = errno != 0 ? errno : ECONNREFUSED;
    return nullptr;
  }
  // Every later wait on the scheduler gives up after the timeout.
  httpSetTimeout(http, timeoutMs / 1000.0, nullptr, nullptr);

  auto give = [&](int value) -> std::unique_ptr<PrintJob> {
    httpClose(http);
    err = value;
    return nullptr;
  };

  cups_dest_t* dest = cupsGetNamedDest(http, queue.empty() ? nullptr : name.c_str(),
                                       instance.empty() ? nullptr : instance.c_str());
  if (dest == nullptr) {
    const int reason = httpError(http);
    return give(reason == ETIMEDOUT || reason == EPIPE || reason == ECONNRESET ? reason : ENODEV);
  }
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const bool stopped = state != nullptr && std::string_view(state) == "5";
  const bool rejecting = accepting != nullptr && std::string_view(accepting) == "false";
  std::string destName = dest->name;
  cupsFreeDests(1, dest);
  // A stopped queue would take the job and hold it: the user would wait at
  // a printer that prints nothing.
  if (stopped || rejecting) return give(EBUSY);

  // The paper is a job attribute; a raw job names none, as it always has.
  int numOptions = 0;
  cups_option_t* options = nullptr;
  if (!format.media.empty())
    numOptions = cupsAddOption("media", format.media.c_str(), numOptions, &options);
  int jobId = cupsCreateJob(http, destName.c_str(), title.c_str(), numOptions, options);
  cupsFreeOptions(numOptions, options);
  if (jobId <= 0) return give(errnoOfStatus(cupsLastError(), http));
  return std::unique_ptr<PrintJob>(
      new PrintJob(new Connection{http}, std::move(destName), title, jobId, format.documentFormat));
}

PrintJob::PrintJob(Connection* connection, std::string queue, std::string title, int jobId,
                   std::string documentFormat)
    : connection_(connection),
      queue_(std::move(queue)),
      title_(std::move(title)),
      jobId_(jobId),
      documentFormat_(std::move(documentFormat)) {}

PrintJob::~PrintJob() {
  finish();
  httpClose(connection_->http);
  delete connection_;
}

bool PrintJob::fail(int err) {
  broken_ = true;
  errno_ = err != 0 ? err : EIO;
  return false;
}

bool PrintJob::write(std::string_view bytes) {
  if (finished_) return fail(EBADF);
  if (broken_) return false;
  if (bytes.empty()) return true;
  http_t* http = connection_->http;
  if (!started_) {
    if (cupsStartDocument(http, queue_.c_str(), jobId_, title_.c_str(), documentFormat_.c_str(),
                          1) != HTTP_STATUS_CONTINUE)
      return fail(errnoOfStatus(cupsLastError(), http));
    started_ = true;
  }
  // The library gathers small writes; the flush sends them now, so that a
  // scheduler that went away shows at this write.
  if (cupsWriteRequestData(http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE ||
      httpFlushWrite(http) < 0)
    return fail(httpError(http));
  return true;
}

bool PrintJob::finish() {
  if (finished_) return finishedOk_;
  finished_ = true;
  http_t* http = connection_->http;
  if (!started_) {
    // Nothing to print: no empty page comes out. A cancel that fails
    // leaves a job without a document, which prints nothing either.
    if (!broken_) cupsCancelJob2(http, queue_.c_str(), jobId_, 0);
    finishedOk_ = !broken_;
    return finishedOk_;
  }
  if (broken_) return false;
  ipp_status_t status = cupsFinishDocument(http, queue_.c_str());
  finishedOk_ = succeeded(status);
  if (!finishedOk_) errno_ = errnoOfStatus(status, http);
  return finishedOk_;
}

}  // namespace vestrope::printing
