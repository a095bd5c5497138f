// RoutineMemory: where routines live. Starting a routine makes a coroutine frame, the scheduler's
// wrappers and the waits it yields, a dozen small blocks; a game starts one whenever something
// happens (a worker dozing off every second or so). Blocks freed here go back to a pool per block
// size and are handed out again, so steady play stops asking the heap for them once the pools hold
// as many as were ever alive at once.
//
//   co_yield Engine::MakeRoutineShared<SomeWait>(...);   // instead of std::make_shared
//
// The pool is the process's, guarded for threads, and never given back (shared pointers to its
// blocks may outlive every other static). It starts with room for kPrimedBlocks blocks of every
// size up to kPrimedBlockSize, so that a frame of steady play never finds its pool short the first
// time more routines than ever before are alive at once (a level full of dozing workers).
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <utility>

namespace Engine {

inline std::pmr::memory_resource& RoutineMemory() {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every block goes to the heap, where a use after free is caught.
    return *std::pmr::new_delete_resource();
#else
    static auto* pool = [] {
        auto* p = new std::pmr::synchronized_pool_resource();
        constexpr std::size_t kPrimedBlocks = 64, kPrimedBlockSize = 512;
        void* blocks[kPrimedBlocks];
        for (std::size_t size = 8; size <= kPrimedBlockSize; size += 8) {
            for (void*& b : blocks) b = p->allocate(size);
            for (void* b : blocks) p->deallocate(b, size);
        }
        return p;
    }();
    return *pool;
#endif
}

template <class T, class... Args>
std::shared_ptr<T> MakeRoutineShared(Args&&... args) {
    return std::allocate_shared<T>(std::pmr::polymorphic_allocator<T>(&RoutineMemory()),
                                   std::forward<Args>(args)...);
}

}  // namespace Engine
