#include "platform/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

namespace vestrope::platform {
namespace {

// A worker never takes the signals that end the program or a key wait;
// the thread that started it keeps the mask it had.
TEST(Workers, StartWithEverySignalBlockedAndLeaveTheStartersMaskAsItWas) {
  sigset_t before;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  bool blocked[3] = {};
  std::thread worker = startWorker([&] {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    const int signals[] = {SIGHUP, SIGTERM, SIGINT};
    for (int i = 0; i < 3; ++i) blocked[i] = ::sigismember(&mask, signals[i]) == 1;
  });
  worker.join();
  EXPECT_TRUE(blocked[0] && blocked[1] && blocked[2]);
  sigset_t after;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGALRM})
    EXPECT_EQ(::sigismember(&after, signal), ::sigismember(&before, signal)) << signal;
  EXPECT_GE(processorsAvailable(), 1);
}

}  // namespace
}  // namespace vestrope::platform
