// The program's global operator new and delete, counting through AllocationCounter. Compiled
// straight into each program that wants it (never through a library, whose member the linker
// might not pick), and only where no sanitizer brings its own.
#include <cstdlib>
#include <new>

#include "app/AllocationCounter.h"

namespace {

// Follows the standard's contract for operator new: it returns memory or throws, and never returns
// null. The request is counted once, before the first attempt, however often the loop tries again.
void* Allocate(std::size_t size) {
    AllocationCounter::Detail::OnAllocation();
    // malloc(0) may return null, which the loop would take for a lack of memory.
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        // Fetched anew on each round, because a handler may free memory, install another handler
        // or remove itself. Without a handler there is nothing left to try.
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    AllocationCounter::Detail::OnAllocation();
    auto a = static_cast<std::size_t>(alignment);
    // posix_memalign accepts only powers of two that are multiples of sizeof(void*): with 8-byte
    // pointers, an alignment of 4 is raised to 8.
    if (a < sizeof(void*)) a = sizeof(void*);
    if (size == 0) size = 1;
    for (;;) {
        void* p = nullptr;
        // Reports failure through its return value, so p is used only on 0.
        if (posix_memalign(&p, a, size) == 0) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Failure must come back as null here: an exception that left a noexcept function would end the
// program. The new handler still gets its turns inside Allocate.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) {
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return AllocateAligned(size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
// All forms of delete end in free, which takes memory from malloc and posix_memalign alike and
// ignores null. They must be replaced together with the forms of new, so that each block returns
// to the allocator it came from.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The size is not needed, as free finds it by itself.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// Called by the language when a constructor throws in a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
