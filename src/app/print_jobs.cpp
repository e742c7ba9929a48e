#include "app/print_jobs.h"

#include <memory>

#include "paper/listing_pages.h"
#include "platform/printing/print_job.h"
#include "platform/printing/queue_formats.h"

namespace vestrope::app {

platform::PrintJobFactory listingPrintJobs() {
  return [](const platform::JobRequest& request, int& err) -> std::unique_ptr<platform::PrintJob> {
    auto raw = [&] {
      return printing::PrintJob::create(request.queue, request.title, request.timeoutMs, err);
    };
    if (request.kind == platform::JobKind::raw) return raw();
    std::optional<printing::QueueFormats> formats =
        printing::askQueue(request.queue, request.timeoutMs, err);
    if (!formats) return nullptr;
    if (request.kind == platform::JobKind::fromQueue && formats->raw) return raw();

    paper::ListingLayout layout;
    layout.paper = paper::listingPaper(formats->mediaDefault);
    layout.shape = request.shape;
    layout.title = request.title;
    std::unique_ptr<printing::PrintJob> pdf =
        printing::PrintJob::create(request.queue, request.title, request.timeoutMs, err,
                                   printing::pdfFormat(layout.paper.pwg));
    if (pdf == nullptr) return nullptr;
    return std::make_unique<paper::ListingPdfJob>(std::move(pdf), layout);
  };
}

}  // namespace vestrope::app
