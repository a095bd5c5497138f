/*
 * Keeps the switch, the total and the stack printing behind the counted operator new. OnAllocation
 * calls PrintStack while the budget that EnableBacktraces took from the environment is above zero.
 */
#include "app/AllocationCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>

namespace AllocationCounter {

namespace {
// Per thread, so an allocation made inside backtrace() returns at once instead of recursing.
thread_local bool inBacktrace = false;
}  // namespace

void Detail::PrintStack() {
    if (inBacktrace) return;
    // Threads can pass OnAllocation's check together; fetch_sub returns the old value, so with 1
    // left a single thread prints.
    if (backtracesLeft.fetch_sub(1, std::memory_order_relaxed) <= 0) return;
    inBacktrace = true;  // backtrace() allocates the first time it runs
    void* frames[32];
    int n = backtrace(frames, 32);
    static const char header[] = "--- allocation\n";
    [[maybe_unused]] auto written = write(2, header, sizeof header - 1);
    backtrace_symbols_fd(frames, n, 2);
    inBacktrace = false;
}

void Enable(bool on) {
    Detail::counting.store(on, std::memory_order_relaxed);
}

Uncounted::Uncounted() : was_(Detail::counting.exchange(false, std::memory_order_relaxed)) {}

Uncounted::~Uncounted() {
    Detail::counting.store(was_, std::memory_order_relaxed);
}

bool Enabled() {
    return Detail::counting.load(std::memory_order_relaxed);
}

std::uint64_t Count() {
    return Detail::count.load(std::memory_order_relaxed);
}

void EnableBacktraces() {
    // Text that is no number gives 0 from atol, which prints no stacks.
    if (const char* n = std::getenv("OH_ALLOC_BACKTRACE")) Detail::backtracesLeft.store(std::atol(n));
}

}  // namespace AllocationCounter
