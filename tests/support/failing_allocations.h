#pragma once

#include <cstdint>

namespace vestrope::support {

// Makes operator new fail (std::bad_alloc) while in scope, as a machine
// out of memory would: from the allocation `after` allocations from now
// on (0: the next one), either that one only or every one after it too.
// The test program's operator new is replaced for this; outside such a
// scope it allocates as always.
class FailingAllocations {
 public:
  enum class Mode { once, fromThenOn };
  explicit FailingAllocations(std::int64_t after, Mode mode = Mode::fromThenOn);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Allocates as always again.
  void lift();
  // How many allocations failed so far.
  std::int64_t failures() const;
};

}  // namespace vestrope::support
