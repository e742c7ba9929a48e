#pragma once

namespace vestrope::platform {

// The processors this program may run on (its CPU affinity), at least 1.
int processorsAvailable();

}  // namespace vestrope::platform
