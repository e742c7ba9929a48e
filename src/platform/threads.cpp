/*
 * Counts usable processors, preferring the affinity mask to the hardware total, and starts threads
 * that inherit a fully blocked signal mask.
 */
#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <utility>

namespace vestrope::platform {

int processorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? static_cast<int>(all) : 1;
}

std::thread startWorker(std::function<void()> work) {
  // A new thread takes the signal mask of the one that starts it.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  // The destructor puts the caller's mask back once the thread has started, and also when
  // std::thread throws.
  struct Restore {
    sigset_t mask;
    ~Restore() { ::pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  return std::thread(std::move(work));
}

}  // namespace vestrope::platform
