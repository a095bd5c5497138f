// The runner's C heap settings: a block below 32 MiB comes from the heap, not a mapping of its
// own, and freeing it leaves the heap as big as it was (no trim at 64 MiB or less); other threads
// allocate from that heap too.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/MallocSettings.h"

TEST(MallocSettings, BlocksBelow32MiBStayInTheHeapAndItsFreedTopIsKept) {
    ApplyMallocSettings();
    for (std::size_t mib : {1, 4, 16}) {
        SCOPED_TRACE(testing::Message() << mib << " MiB");
        const struct mallinfo2 before = mallinfo2();
        void* block = std::malloc(mib << 20);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, mib << 20);
        const struct mallinfo2 held = mallinfo2();
        EXPECT_EQ(held.hblks, before.hblks) << "the block got a mapping of its own";
        std::free(block);
        const struct mallinfo2 after = mallinfo2();
        EXPECT_EQ(after.arena, held.arena) << "the heap was trimmed";
    }
}

namespace {

// The heaps glibc allocates from, as malloc_info lists them.
int HeapCount() {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    if (!f) return -1;
    malloc_info(0, f);
    std::fclose(f);
    int count = 0;
    for (std::string s(text, size); const char* p = std::strstr(s.c_str(), "<heap nr=");) {
        ++count;
        s.erase(0, std::size_t(p - s.c_str()) + 1);
    }
    std::free(text);
    return count;
}

}  // namespace

TEST(MallocSettings, OtherThreadsAllocateFromTheSameHeap) {
    ApplyMallocSettings();
    const int before = HeapCount();
    ASSERT_GE(before, 1);
    std::thread worker([] {
        void* block = std::malloc(256 << 10);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, 256 << 10);
        std::free(block);
    });
    worker.join();
    EXPECT_EQ(HeapCount(), before) << "the thread got a heap of its own";
}
