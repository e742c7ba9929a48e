/*
 * Replaces the test program's global new and delete with versions over malloc, posix_memalign and
 * free, so that a test can make a chosen allocation fail. The replaced news ask failsNow() first,
 * which works from a process-wide countdown that FailingAllocations arms and lift() switches off.
 * As that state is shared, a second object made while the first lives restarts the countdown and
 * the failure count for both.
 */
#include "support/failing_allocations.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace vestrope::support {

namespace {

// Allocations left before the first that fails; negative when none is to.
std::atomic<std::int64_t> left{-1};
std::atomic<bool> everyOneAfter{false};
std::atomic<std::int64_t> failed{0};

// With `after` 2, two calls take `left` from 2 to 0 and succeed, and the third finds 0 and fails.
// Mode once then stores -1, which ends the failing; fromThenOn leaves 0, so later calls fail too.
bool failsNow() {
  std::int64_t now = left.load(std::memory_order_relaxed);
  if (now < 0) return false;
  if (now > 0) {
    left.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  if (!everyOneAfter.load(std::memory_order_relaxed)) left.store(-1, std::memory_order_relaxed);
  failed.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void* allocate(std::size_t size) {
  if (failsNow()) throw std::bad_alloc();
  // malloc(0) may return null, which would be taken here for exhausted memory, so size 0 asks for
  // one byte.
  if (void* at = std::malloc(size == 0 ? 1 : size)) return at;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  if (failsNow()) throw std::bad_alloc();
  void* at = nullptr;
  // posix_memalign refuses an alignment smaller than a pointer, so smaller ones are raised.
  const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
  if (::posix_memalign(&at, align, size == 0 ? 1 : size) == 0) return at;
  throw std::bad_alloc();
}

}  // namespace

FailingAllocations::FailingAllocations(std::int64_t after, Mode mode) {
  failed.store(0);
  everyOneAfter.store(mode == Mode::fromThenOn);
  // Armed last, so that mode and count are set before an allocation can fail. A negative `after`
  // becomes 0, since a negative counter means off.
  left.store(after < 0 ? 0 : after);
}

FailingAllocations::~FailingAllocations() { lift(); }

// Leaves `failed` alone, so failures() still tells the count afterwards.
void FailingAllocations::lift() { left.store(-1); }

std::int64_t FailingAllocations::failures() const { return failed.load(); }

}  // namespace vestrope::support

// The test program's allocation, through the switch above. Every form of
// new and delete is replaced, so that each pair matches.
void* operator new(std::size_t size) { return vestrope::support::allocate(size); }
void* operator new[](std::size_t size) { return vestrope::support::allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return vestrope::support::allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return vestrope::support::allocateAligned(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would end the program, so failure becomes null here.
  try {
    return vestrope::support::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return vestrope::support::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* at) noexcept { std::free(at); }
void operator delete[](void* at) noexcept { std::free(at); }
void operator delete(void* at, std::size_t) noexcept { std::free(at); }
void operator delete[](void* at, std::size_t) noexcept { std::free(at); }
void operator delete(void* at, std::align_val_t) noexcept { std::free(at); }
void operator delete[](void* at, std::align_val_t) noexcept { std::free(at); }
void operator delete(void* at, std::size_t, std::align_val_t) noexcept { std::free(at); }
void operator delete[](void* at, std::size_t, std::align_val_t) noexcept { std::free(at); }
void operator delete(void* at, const std::nothrow_t&) noexcept { std::free(at); }
void operator delete[](void* at, const std::nothrow_t&) noexcept { std::free(at); }
