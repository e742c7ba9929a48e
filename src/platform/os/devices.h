#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/os/print_job.h"

namespace vestrope::platform {

// Where the printer and serial device names go: a path, or a CUPS
// destination ("cups:QUEUE", "cups:" for the user's default one). Missing
// names take the defaults: LPT1: the default CUPS destination, LPT2:
// /dev/lp0, COM1: /dev/ttyS0, COM2: /dev/ttyS1.
using DeviceMap = std::map<std::string, std::string>;
DeviceMap defaultDevices();

// Where output to a port name goes.
struct DeviceTarget {
  // A device, FIFO or file; empty for a CUPS destination or no target.
  std::filesystem::path path;
  bool cups = false;
  // For CUPS: the queue, empty for the user's default destination, and
  // the kind of job the value asks for.
  std::string queue;
  JobKind kind = JobKind::fromQueue;
};

}  // namespace vestrope::platform
