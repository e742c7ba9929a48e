/*
 * Supplies the built-in target of each port name, for maps that leave some out.
 */
#include "platform/os/devices.h"

#include "platform/os/print_job.h"

namespace vestrope::platform {

DeviceMap defaultDevices() {
  return {{"LPT1:", std::string(kCupsPrefix)},
          {"LPT2:", "/dev/lp0"},
          {"COM1:", "/dev/ttyS0"},
          {"COM2:", "/dev/ttyS1"}};
}

}  // namespace vestrope::platform
