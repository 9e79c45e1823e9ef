#pragma once
#include <cstdint>

// Counts heap allocations made through operator new in a benchmark program (the program links
// the replacement operators of AllocationCounter.cpp).
namespace bench {

uint64_t AllocationCount();
uint64_t AllocatedBytes();
// Peak resident set size of the process, in bytes.
uint64_t PeakResidentBytes();

}  // namespace bench
