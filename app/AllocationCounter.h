// AllocationCounter: counts the program's heap allocations through operator new, for --bench.
// AllocationCounter.cpp replaces the global operator new and delete of the program that links it
// (the game runner only; tests link it to test it). Sanitizer builds keep the sanitizer's own
// operator new (OH_COUNTS_ALLOCATIONS is 0 there) and count nothing. Counting is off until Enable(): while
// off, a new costs one relaxed load and a branch more than malloc.
//
// With OH_ALLOC_BACKTRACE=N in the environment, the first N allocations counted after
// EnableBacktraces() print their call stack to stderr (for finding what allocates in a frame;
// symbols need -rdynamic or addr2line).
#pragma once

#include <cstdint>

namespace AllocationCounter {

void Enable(bool on);
// Allocations (every form of operator new) counted so far, on all threads.
std::uint64_t Count();
// Starts printing the stacks of counted allocations, up to OH_ALLOC_BACKTRACE of them.
void EnableBacktraces();

}  // namespace AllocationCounter
