#include "platform/printing/print_job.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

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

using Clock = std::chrono::steady_clock;
// A long listing asks about its job this often at most: a round trip per
// line would slow it for nothing.
constexpr auto kAskEvery = std::chrono::milliseconds(500);

http_t* connectToScheduler(int timeoutMs) {
  errno = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              timeoutMs, nullptr);
  // Every later wait on the scheduler gives up after the timeout.
  if (http != nullptr) httpSetTimeout(http, timeoutMs / 1000.0, nullptr, nullptr);
  return http;
}

}  // namespace

std::string_view jobFault(int state, const std::vector<std::string>& reasons) {
  for (const std::string& reason : reasons)
    if (reason == "document-format-error" || reason == "document-unprintable-error" ||
        reason == "document-format-not-supported" || reason == "unsupported-document-format")
      return "the printer cannot print the job's document";
  if (state == IPP_JSTATE_CANCELED) return "the job was cancelled in the print scheduler";
  if (state == IPP_JSTATE_ABORTED) return "the print scheduler aborted the job";
  return {};
}

struct PrintJob::Connection {
  http_t* http;
  // Asks how the job stands while `http` carries its document; opened
  // at the first question.
  http_t* status = nullptr;
  Clock::time_point lastAsked = Clock::now();
};

platform::PrintJobFactory cupsPrintJobs() {
  return [](const platform::JobRequest& request)
             -> platform::Result<std::unique_ptr<platform::PrintJob>> {
    auto job = PrintJob::create(request.queue, request.title, request.timeoutMs);
    if (!job) return job.fault();
    return std::unique_ptr<platform::PrintJob>(std::move(*job));
  };
}

platform::Fault queueFault(std::string_view queue, int err) {
  return platform::Fault{platform::FaultKind::cannotOpen, {}, std::string(queue), err, {}};
}

platform::Result<std::unique_ptr<PrintJob>> PrintJob::create(std::string_view queue,
                                                             const std::string& title,
                                                             int timeoutMs,
                                                             const JobFormat& format) {
  std::string name(queue);
  std::string instance;
  if (!platform::isValidQueue(queue)) return queueFault(queue, EINVAL);
  if (auto slash = name.find('/'); slash != std::string::npos) {
    instance = name.substr(slash + 1);
    name.resize(slash);
  }

  // The server is looked up again for every job, so the environment of
  // the moment counts.
  cupsSetServer(nullptr);
  cupsSetPasswordCB2(noPassword, nullptr);
  http_t* http = connectToScheduler(timeoutMs);
  if (http == nullptr) return queueFault(queue, errno != 0 ? errno : ECONNREFUSED);

  auto give = [&](int value) -> platform::Result<std::unique_ptr<PrintJob>> {
    httpClose(http);
    return queueFault(queue, value);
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
  return std::unique_ptr<PrintJob>(new PrintJob(new Connection{http}, std::move(destName), title,
                                                jobId, format.documentFormat, timeoutMs));
}

PrintJob::PrintJob(Connection* connection, std::string queue, std::string title, int jobId,
                   std::string documentFormat, int timeoutMs)
    : connection_(connection),
      queue_(std::move(queue)),
      title_(std::move(title)),
      jobId_(jobId),
      documentFormat_(std::move(documentFormat)),
      timeoutMs_(timeoutMs) {}

PrintJob::~PrintJob() {
  finish();
  httpClose(connection_->http);
  if (connection_->status != nullptr) httpClose(connection_->status);
  delete connection_;
}

int PrintJob::askJob(bool whileSending) {
  Connection& c = *connection_;
  c.lastAsked = Clock::now();
  http_t* http = c.http;
  if (whileSending) {
    if (c.status == nullptr) c.status = connectToScheduler(timeoutMs_);
    if (c.status == nullptr) return errno != 0 ? errno : ECONNREFUSED;
    http = c.status;
  }
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/jobs/%d", jobId_);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  static const char* const wanted[] = {"job-state", "job-state-reasons"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                wanted);
  ipp_t* response = cupsDoRequest(http, request, "/jobs/");
  const ipp_status_t status = cupsLastError();
  if (response == nullptr) {
    // No answer: the scheduler went away, as a write would have found.
    // Any other refusal to answer says nothing of the job.
    const int err = httpError(http);
    if (err != 0) return err;
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ? ECONNREFUSED : 0;
  }
  std::vector<std::string> reasons;
  int state = 0;
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    faultText_ = "the job is gone from the print scheduler";
  } else if (succeeded(status)) {
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
      state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
      for (int i = 0; i < ippGetCount(a); ++i)
        if (const char* reason = ippGetString(a, i, nullptr)) reasons.emplace_back(reason);
    faultText_ = jobFault(state, reasons);
  }
  ippDelete(response);
  return faultText_.empty() ? 0 : EIO;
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
  // Asked before the bytes go, so that a write the job's end failed sent
  // nothing.
  if (Clock::now() - connection_->lastAsked >= kAskEvery)
    if (const int err = askJob(true); err != 0) return fail(err);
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
  if (!finishedOk_) {
    errno_ = errnoOfStatus(status, http);
    return finishedOk_;
  }
  // The scheduler took the whole document: a job it has ended already is
  // told, one it has yet to print is not waited for. A scheduler gone
  // only now holds the job in its spool, so no answer is no fault.
  if (askJob(false) != 0 && !faultText_.empty()) {
    finishedOk_ = false;
    errno_ = EIO;
  }
  return finishedOk_;
}

}  // namespace vestrope::printing
