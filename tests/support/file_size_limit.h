#pragma once

#include <sys/resource.h>

#include <csignal>

namespace vestrope::support {

// Files written past this size fail with EFBIG, as a full disk or a
// printer that went off line would, until lift() or the end of the scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    lift();
    std::signal(SIGXFSZ, previous_);
  }
  void lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

}  // namespace vestrope::support
