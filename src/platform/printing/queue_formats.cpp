/*
 * Asks the scheduler about one queue over a connection of its own. The destination lookup yields
 * the printer's URI, a Get-Printer-Attributes request on that URI yields model, formats and
 * default paper, and isRawQueue turns the first two into the raw flag. Connection, destination and
 * response are plain C handles, so each return after the connect has to release what is held by
 * then.
 */
#include "platform/printing/queue_formats.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "platform/os/print_job.h"
#include "platform/printing/print_job.h"

namespace vestrope::printing {

namespace {

constexpr std::string_view kRawMakeAndModel = "Local Raw Printer";

// As PrintJob::create: the scheduler never gets a password from here.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

bool isRawQueue(std::string_view makeAndModel, const std::vector<std::string>& formats) {
  // The model name decides alone: a queue of this model is raw even when it also lists
  // application/pdf.
  if (makeAndModel == kRawMakeAndModel) return true;
  auto lists = [&](std::string_view format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
  };
  // A queue listing both formats is not raw, and neither is one listing none of them, so an empty
  // list gives false.
  return lists("application/vnd.cups-raw") && !lists("application/pdf");
}

platform::Result<QueueFormats> askQueue(std::string_view queue, int timeoutMs) {
  if (!platform::isValidQueue(queue)) return queueFault(queue, EINVAL);
  std::string name(queue);
  std::string instance;
  // "office/draft" becomes name "office" and instance "draft"; the instance is copied out before
  // the resize drops it.
  if (auto slash = name.find('/'); slash != std::string::npos) {
    instance = name.substr(slash + 1);
    name.resize(slash);
  }
  cupsSetServer(nullptr);
  cupsSetPasswordCB2(noPassword, nullptr);
  // A failed connect is told only by null and errno, so a value left by an earlier call must not
  // pass for its reason.
  errno = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              timeoutMs, nullptr);
  if (http == nullptr) return queueFault(queue, errno != 0 ? errno : ECONNREFUSED);
  httpSetTimeout(http, timeoutMs / 1000.0, nullptr, nullptr);

  cups_dest_t* dest = cupsGetNamedDest(http, queue.empty() ? nullptr : name.c_str(),
                                       instance.empty() ? nullptr : instance.c_str());
  // A timeout or a broken connection keeps its own errno; for any other reason the queue counts as
  // unknown.
  if (dest == nullptr) {
    const int reason = httpError(http);
    httpClose(http);
    return queueFault(
        queue, reason == ETIMEDOUT || reason == EPIPE || reason == ECONNRESET ? reason : ENODEV);
  }
  char uri[HTTP_MAX_URI];
  // This string belongs to the destination, so it is copied into uri before cupsFreeDests.
  const char* supported = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  if (supported != nullptr)
    std::snprintf(uri, sizeof uri, "%s", supported);
  else
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", dest->name);
  cupsFreeDests(1, dest);

  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-make-and-model", "document-format-supported",
                                       "media-default"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(wanted)), nullptr, wanted);
  ipp_t* response = cupsDoRequest(http, request, "/");
  const ipp_status_t status = cupsLastError();
  // A refusal can still carry a response, so the status is checked as well; ippDelete accepts
  // null.
  if (response == nullptr || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    const int reason = httpError(http);
    ippDelete(response);
    httpClose(http);
    const int err = status == IPP_STATUS_ERROR_NOT_FOUND ? ENODEV : reason != 0 ? reason : EIO;
    return queueFault(queue, err);
  }

  std::string makeAndModel;
  std::vector<std::string> formats;
  QueueFormats found;
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-make-and-model", IPP_TAG_ZERO))
    if (const char* text = ippGetString(a, 0, nullptr)) makeAndModel = text;
  if (ipp_attribute_t* a =
          ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE))
    for (int i = 0; i < ippGetCount(a); ++i)
      if (const char* format = ippGetString(a, i, nullptr)) formats.emplace_back(format);
  // An attribute the queue does not send leaves its string empty. The texts belong to the response
  // and are copied before it is deleted.
  if (ipp_attribute_t* a = ippFindAttribute(response, "media-default", IPP_TAG_ZERO)) {
    const char* media = ippGetString(a, 0, nullptr);
    if (media != nullptr) found.mediaDefault = media;
  }
  ippDelete(response);
  httpClose(http);
  found.raw = isRawQueue(makeAndModel, formats);
  return found;
}

}  // namespace vestrope::printing
