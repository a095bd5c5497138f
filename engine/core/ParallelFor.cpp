#include "engine/core/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace Engine {

void ParallelFor(std::size_t count, const std::function<void(std::size_t index)>& work) {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i; (i = next++) < count;) work(i);
    };
    const std::size_t threads =
        std::min<std::size_t>(count, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxLoadThreads));
    std::vector<std::thread> workers;
    try {
        for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones running and this one share the rest.
    }
    run();
    for (auto& t : workers) t.join();
}

}  // namespace Engine
