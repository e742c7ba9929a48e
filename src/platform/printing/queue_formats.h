#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/fault.h"

// What a CUPS queue says it takes, asked once before a job is opened on
// it, so that a printer that takes PDF is never sent a raw job it would
// print as garbage or refuse.
namespace vestrope::printing {

struct QueueFormats {
  // A raw queue: its printer is sent the bytes as they are.
  bool raw = false;
  // Its default paper as a PWG media name ("iso_a4_210x297mm"); empty
  // when it names none.
  std::string mediaDefault;
};

// Whether a queue is raw, from its printer-make-and-model and its
// document-format-supported: CUPS's "Local Raw Printer", or a queue that
// takes raw jobs (application/vnd.cups-raw) but not application/pdf.
bool isRawQueue(std::string_view makeAndModel, const std::vector<std::string>& formats);

// Asks `queue` (empty: the user's default destination) through the
// scheduler, waiting no step longer than `timeoutMs`. On failure the
// fault's `err` holds the errno values of PrintJob::create (ECONNREFUSED
// or ENOENT for no scheduler, ENODEV for an unknown queue).
platform::Result<QueueFormats> askQueue(std::string_view queue, int timeoutMs);

}  // namespace vestrope::printing
