#pragma once

#include "platform/os/print_job.h"

namespace vestrope::app {

// The print jobs of the screen program's file table. The queue is asked
// what it takes when the job opens: a raw queue gets the listing's bytes
// as they are, any other the listing set as PDF pages on the queue's
// default paper (else the locale's). "cups-raw:" and "cups-pdf:"
// destinations force one or the other.
platform::PrintJobFactory listingPrintJobs();

}  // namespace vestrope::app
