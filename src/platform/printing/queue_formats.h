#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// scheduler, waiting no step longer than `timeoutMs`. Empty on failure,
// with the errno values of PrintJob::create in `err` (ECONNREFUSED or
// ENOENT for no scheduler, ENODEV for an unknown queue).
std::optional<QueueFormats> askQueue(std::string_view queue, int timeoutMs, int& err);

}  // namespace vestrope::printing
