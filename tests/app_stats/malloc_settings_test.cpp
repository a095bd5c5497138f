// The runner's C heap settings: a block below 32 MiB comes from the heap, not a mapping of its
// own, and freeing it leaves the heap as big as it was (no trim at 64 MiB or less).
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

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
