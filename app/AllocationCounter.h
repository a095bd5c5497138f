// AllocationCounter: counts the program's heap allocations through operator new, for --bench.
// CountingNew.cpp replaces the global operator new and delete of the program it is compiled into
// (the game runner; a test of it); those calls land here. Counting is off until Enable(true):
// while off, a new costs one relaxed load and a branch more than malloc. Sanitizer builds keep
// the sanitizer's own operator new and count nothing (OH_COUNTS_ALLOCATIONS is 0 there).
//
// With OH_ALLOC_BACKTRACE=N in the environment, the first N allocations counted after
// EnableBacktraces() print their call stack to stderr, for finding what allocates in a frame
// (`addr2line -Cfe office-hours ADDRESS` names the places).
#pragma once

#include <atomic>
#include <cstdint>

namespace AllocationCounter {

void Enable(bool on);
bool Enabled();

// Leaves what runs while it lives out of the count (on every thread), then counts on as before:
// for the work of a stand-in player, such as a script finding the object it taps by its path,
// which a real player's finger does not cost the game.
class Uncounted {
  public:
    Uncounted();
    ~Uncounted();
    Uncounted(const Uncounted&) = delete;
    Uncounted& operator=(const Uncounted&) = delete;

  private:
    bool was_;
};
// Allocations (every form of operator new) counted so far, on all threads.
std::uint64_t Count();
// Starts printing the stacks of counted allocations, up to OH_ALLOC_BACKTRACE of them.
void EnableBacktraces();

namespace Detail {
inline std::atomic<bool> counting{false};
inline std::atomic<std::uint64_t> count{0};
inline std::atomic<long> backtracesLeft{0};
void PrintStack();
// Called by every replaced operator new.
inline void OnAllocation() {
    if (!counting.load(std::memory_order_relaxed)) return;
    count.fetch_add(1, std::memory_order_relaxed);
    if (backtracesLeft.load(std::memory_order_relaxed) > 0) PrintStack();
}
}  // namespace Detail

}  // namespace AllocationCounter
