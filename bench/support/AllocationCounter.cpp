#include "bench/support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <span>

#include <sys/resource.h>

namespace {

// One counter per thread, each on its own cache line and written only by its thread, so that
// threads allocating side by side do not contend for one line (a shared pair of atomics took a
// few per cent of a load's frame thread while the workers allocated). Threads past the last slot
// share the last one.
struct alignas(64) Counts {
  std::atomic<uint64_t> allocations{0};
  std::atomic<uint64_t> bytes{0};
};
constexpr size_t kSlots = 512;
Counts slots[kSlots];
std::atomic<size_t> slotsTaken{0};
constinit thread_local Counts* mine = nullptr;

std::span<const Counts> Taken() {
  return std::span<const Counts>(slots, std::min(slotsTaken.load(std::memory_order_relaxed), kSlots));
}

Counts& Mine() {
  if (!mine) {
    const size_t slot = slotsTaken.fetch_add(1, std::memory_order_relaxed);
    mine = &slots[std::min(slot, kSlots - 1)];
  }
  return *mine;
}

}  // namespace

void* operator new(std::size_t size) {
  Counts& counts = Mine();
  if (&counts == &slots[kSlots - 1]) {  // shared
    counts.allocations.fetch_add(1, std::memory_order_relaxed);
    counts.bytes.fetch_add(size, std::memory_order_relaxed);
  } else {
    counts.allocations.store(counts.allocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    counts.bytes.store(counts.bytes.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace bench {

uint64_t AllocationCount() {
  uint64_t sum = 0;
  for (const Counts& counts : Taken()) sum += counts.allocations.load(std::memory_order_relaxed);
  return sum;
}
uint64_t AllocatedBytes() {
  uint64_t sum = 0;
  for (const Counts& counts : Taken()) sum += counts.bytes.load(std::memory_order_relaxed);
  return sum;
}
uint64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace bench
