// The containers the frame's passes reuse: FrameHashTable finds what a multimap would, frame after
// frame, and refills without allocating; StableSortInPlace orders as std::stable_sort does. Built
// with the counting operator new, so that "allocates nothing" is counted, not assumed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/AllocationCounter.h"
#include "engine/core/FrameHashTable.h"
#include "engine/core/StableSort.h"

namespace {

struct Entry {
    std::uint64_t key = 0;
    int value = 0;
};

// Hash functions that a table must survive: spread, aligned-pointer-like (low bits all zero), and
// so few values that many keys share each.
struct HashCase {
    const char* name;
    std::size_t (*hash)(std::uint64_t key);
};
const HashCase kHashes[] = {
    {"identity", [](std::uint64_t k) { return std::size_t(k); }},
    {"aligned", [](std::uint64_t k) { return std::size_t(k << 6); }},
    {"seven values", [](std::uint64_t k) { return std::size_t(k % 7); }},
};

TEST(FrameHashTable, FindsWhatAMultimapWouldOverManyFrames) {
    for (const HashCase& h : kHashes) {
        SCOPED_TRACE(h.name);
        Engine::FrameHashTable<Entry> table;
        std::mt19937 random(7);
        // Frames of growing, shrinking and repeated sizes; the same key may come twice in a frame.
        for (int count : {5, 200, 0, 37, 500, 3, 500, 64}) {
            table.Clear();
            std::unordered_multimap<std::uint64_t, int> reference;
            for (int i = 0; i < count; ++i) {
                std::uint64_t key = random() % 300;
                table.Insert(h.hash(key), {key, i});
                reference.emplace(key, i);
            }
            EXPECT_EQ(table.Size(), reference.size());
            for (std::uint64_t key = 0; key < 300; ++key) {
                Entry* found = table.Find(h.hash(key), [&](const Entry& e) { return e.key == key; });
                auto [from, to] = reference.equal_range(key);
                if (from == to) {
                    EXPECT_EQ(found, nullptr) << "key " << key;
                    continue;
                }
                ASSERT_NE(found, nullptr) << "key " << key;
                EXPECT_TRUE(std::any_of(from, to, [&](auto& kv) { return kv.second == found->value; }))
                    << "key " << key;
            }
        }
    }
}

TEST(FrameHashTable, ARefillNoFullerThanBeforeAllocatesNothing) {
    Engine::FrameHashTable<Entry> table;
    for (int i = 0; i < 1000; ++i) table.Insert(std::size_t(i) * 64, {std::uint64_t(i), i});
    AllocationCounter::Enable(true);
    const std::uint64_t before = AllocationCounter::Count();
    for (int frame = 0; frame < 3; ++frame) {
        table.Clear();
        for (int i = 0; i < 1000; ++i)
            if (!table.Find(std::size_t(i) * 64, [&](const Entry& e) { return e.value == i; }))
                table.Insert(std::size_t(i) * 64, {std::uint64_t(i), i});
    }
    const std::uint64_t allocations = AllocationCounter::Count() - before;
    AllocationCounter::Enable(false);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(table.Size(), 1000u);
}

TEST(StableSortInPlace, OrdersAsStdStableSortAndKeepsTiesInOrder) {
    std::mt19937 random(11);
    for (std::size_t size : {0u, 1u, 2u, 9u, 64u}) {
        for (int spread : {1, 3, 1000}) {
            std::vector<std::pair<int, std::size_t>> items;  // (sort key, original place)
            for (std::size_t i = 0; i < size; ++i) items.emplace_back(int(random() % unsigned(spread)), i);
            auto expected = items;
            auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
            std::stable_sort(expected.begin(), expected.end(), byKey);
            AllocationCounter::Enable(true);
            const std::uint64_t before = AllocationCounter::Count();
            Engine::StableSortInPlace(items.begin(), items.end(), byKey);
            const std::uint64_t allocations = AllocationCounter::Count() - before;
            AllocationCounter::Enable(false);
            EXPECT_EQ(items, expected) << size << " items, " << spread << " keys";
            EXPECT_EQ(allocations, 0u);
        }
    }
}

}  // namespace
