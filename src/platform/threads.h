#pragma once

#include <functional>
#include <thread>

namespace vestrope::platform {

// The processors this program may run on (its CPU affinity), at least 1.
int processorsAvailable();

// A thread for work of the program's own (reading, building lines,
// freeing a file's blocks). It starts with every signal blocked, so that a
// hang-up or a signal that ends the program always reaches the thread that
// waits for keys and devices, whose wait it must interrupt. Throws
// std::system_error when no thread can be started.
std::thread startWorker(std::function<void()> work);

}  // namespace vestrope::platform
