// The counting operator new of the game runner: counts every form of new while on, nothing while
// off, and still honours the new-handler and alignment contracts it took over.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/AllocationCounter.h"

namespace {

struct alignas(64) Wide {
    char bytes[64];
};

// The compiler may leave out a new whose object nobody looks at; these are looked at.
void* volatile seen = nullptr;
template <class T>
T* Keep(T* p) {
    seen = p;
    return p;
}

class AllocationCounterTest : public ::testing::Test {
  protected:
    void TearDown() override { AllocationCounter::Enable(false); }
};

TEST_F(AllocationCounterTest, CountsEveryFormOfNewWhileOn) {
    AllocationCounter::Enable(true);
    const std::uint64_t before = AllocationCounter::Count();
    delete Keep(new int(1));
    delete[] Keep(new char[3]);
    delete Keep(new (std::nothrow) int(2));
    auto* wide = Keep(new Wide);  // aligned new
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
    delete wide;
    auto* wides = Keep(new Wide[2]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides) % 64, 0u);
    delete[] wides;
    const std::uint64_t after = AllocationCounter::Count();
    AllocationCounter::Enable(false);
    EXPECT_EQ(after - before, 5u);
}

TEST_F(AllocationCounterTest, CountsNothingWhileOff) {
    AllocationCounter::Enable(false);
    const std::uint64_t before = AllocationCounter::Count();
    std::vector<std::string> v;
    for (int i = 0; i < 100; ++i) v.push_back(std::string(64, 'x'));
    EXPECT_EQ(AllocationCounter::Count(), before);
}

TEST_F(AllocationCounterTest, ContainerGrowthShowsInTheCount) {
    AllocationCounter::Enable(true);
    const std::uint64_t before = AllocationCounter::Count();
    std::vector<int> v;
    v.reserve(10);
    for (int i = 0; i < 10; ++i) v.push_back(i);  // within the reserve: no more allocations
    EXPECT_EQ(AllocationCounter::Count() - before, 1u);
    auto shared = std::make_shared<int>(3);
    EXPECT_EQ(AllocationCounter::Count() - before, 2u);
}

TEST_F(AllocationCounterTest, AnUncountedScopeLeavesItsAllocationsOutAndRestoresTheCount) {
    AllocationCounter::Enable(true);
    const std::uint64_t before = AllocationCounter::Count();
    {
        const AllocationCounter::Uncounted outer;
        delete Keep(new int(1));
        {
            const AllocationCounter::Uncounted inner;
            delete Keep(new int(2));
        }
        delete Keep(new int(3));  // still inside the outer scope
        EXPECT_FALSE(AllocationCounter::Enabled());
    }
    EXPECT_EQ(AllocationCounter::Count(), before);
    delete Keep(new int(4));
    EXPECT_EQ(AllocationCounter::Count() - before, 1u);
    // A scope opened while counting is off leaves it off.
    AllocationCounter::Enable(false);
    { const AllocationCounter::Uncounted scope; }
    EXPECT_FALSE(AllocationCounter::Enabled());
}

int handlerCalls = 0;

TEST_F(AllocationCounterTest, AFailedAllocationThrowsOrReturnsNull) {
    handlerCalls = 0;
    std::set_new_handler([] {
        ++handlerCalls;
        std::set_new_handler(nullptr);  // the second try fails for good
    });
    const std::size_t huge = static_cast<std::size_t>(-1) / 2;
    EXPECT_THROW(static_cast<void>(::operator new(huge)), std::bad_alloc);
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
}

}  // namespace
