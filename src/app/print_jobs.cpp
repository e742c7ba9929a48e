/*
 * Supplies the function that opens a print job for a listing, either as a plain job that passes
 * bytes through or wrapped in one that sets them as PDF pages. The request's kind decides where it
 * can, and otherwise the queue's answer does. A fault from the queue or from creating a job goes
 * back to the caller unchanged.
 */
#include "app/print_jobs.h"

#include <memory>

#include "paper/listing_pages.h"
#include "platform/printing/print_job.h"
#include "platform/printing/queue_formats.h"

namespace vestrope::app {

platform::PrintJobFactory listingPrintJobs() {
  return [](const platform::JobRequest& request)
             -> platform::Result<std::unique_ptr<platform::PrintJob>> {
    auto raw = [&]() -> platform::Result<std::unique_ptr<platform::PrintJob>> {
      auto job = printing::PrintJob::create(request.queue, request.title, request.timeoutMs);
      if (!job) return job.fault();
      return std::unique_ptr<platform::PrintJob>(std::move(*job));
    };
    if (request.kind == platform::JobKind::raw) return raw();
    platform::Result<printing::QueueFormats> formats =
        printing::askQueue(request.queue, request.timeoutMs);
    if (!formats) return formats.fault();
    // A forced PDF request is not turned raw here, yet it still needs the queue's answer above for
    // mediaDefault.
    if (request.kind == platform::JobKind::fromQueue && formats->raw) return raw();

    paper::ListingLayout layout;
    layout.paper = paper::listingPaper(formats->mediaDefault);
    layout.shape = request.shape;
    layout.title = request.title;
    auto pdf = printing::PrintJob::create(request.queue, request.title, request.timeoutMs,
                                          printing::pdfFormat(layout.paper.pwg));
    if (!pdf) return pdf.fault();
    return std::unique_ptr<platform::PrintJob>(
        std::make_unique<paper::ListingPdfJob>(std::move(*pdf), layout));
  };
}

}  // namespace vestrope::app
