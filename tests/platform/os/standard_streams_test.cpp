#include "platform/os/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vestrope::platform {
namespace {

// In a child started with descriptors 0 and 1 closed: they are /dev/null
// after the filling, a file opened then is none of the three, and the
// program still knows which were closed.
TEST(StandardStreams, ClosedOnesAreFilledWithDevNullAndRemembered) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(0);
    ::close(1);
    if (!fillClosedStandardStreams()) ::_exit(10);
    struct stat null {
    }, in{}, out{};
    if (::stat("/dev/null", &null) != 0 || ::fstat(0, &in) != 0 || ::fstat(1, &out) != 0)
      ::_exit(11);
    if (in.st_rdev != null.st_rdev || out.st_rdev != null.st_rdev) ::_exit(12);
    if (::fcntl(1, F_GETFL) == -1 || (::fcntl(1, F_GETFL) & O_ACCMODE) != O_WRONLY) ::_exit(13);
    const int file = ::open("/dev/zero", O_RDONLY);
    if (file < 3) ::_exit(14);
    if (!closedAtStart(0) || !closedAtStart(1) || closedAtStart(2)) ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nothing closed here: nothing is filled.
  EXPECT_TRUE(fillClosedStandardStreams());
  EXPECT_FALSE(closedAtStart(1));
}

}  // namespace
}  // namespace vestrope::platform
