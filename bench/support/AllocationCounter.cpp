#include "bench/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <sys/resource.h>

namespace {
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> bytes{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace bench {

uint64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }
uint64_t AllocatedBytes() { return bytes.load(std::memory_order_relaxed); }
uint64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace bench
