/*
 * Pins the random library's behaviour from two sides: exact outputs for given seeds, and rules
 * that hold for other draws, such as ranges, draw counts and errors. Several tests run two
 * generators from one seed and compare what comes out next, which shows how much of the sequence a
 * call used up. The shuffle tests hand over generators that override the ranged draw, since that
 * is the draw the shuffle makes for its swaps. No generator is shared between tests, so the tests
 * may run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "libs/Orv.Random/Errors.h"
#include "libs/Orv.Random/FisherYatesShuffle.h"
#include "libs/Orv.Random/Random.h"

using Orv::Random::FisherYatesShuffle;
using Orv::Random::Generator;
using Orv::Random::Grid;
using Orv::Random::Random;

namespace {

// Passes every draw through to the real generator and remembers the ranges asked for.
class RecordingRandom : public Random {
  public:
    using Random::Random;
    // The shuffle reaches this through the virtual call. Overriding one overload hides the
    // inherited ones, which is why the using-declaration below brings them back.
    std::int32_t Next(std::int32_t minValue, std::int32_t maxValue) override {
        asked.push_back({minValue, maxValue});
        // The qualified name calls the base version directly; an unqualified call would come back
        // here without end.
        return Random::Next(minValue, maxValue);
    }
    using Random::Next;
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
};

// Answers every range draw with its lowest value, so a shuffle's swaps can be followed by hand.
class LowestGenerator : public Generator {
  public:
    LowestGenerator() : Generator(0) {}
    // Neither reads nor advances the generator's state, so the seed given above has no effect on
    // these draws.
    std::int32_t Next(std::int32_t minValue, std::int32_t) override { return minValue; }
    using Generator::Next;
};

}  // namespace

// The core is PCG32 itself: the reference implementation's demo seeding (42, 54) gives these.
TEST(RandomGolden, CoreMatchesTheReferencePcg32) {
    Generator reference(42u, 54u);
    // Consecutive outputs of one generator, so their order counts as much as their values.
    const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (std::uint32_t e : expected) EXPECT_EQ(reference.NextUInt32(), e);
}

// Every level layout depends on these: a change of algorithm or of any draw's recipe shows here.
TEST(RandomGolden, DrawsForSeed2024) {
    // One generator serves all the lines below, so each expected value depends on the draws before
    // it. Adding, removing or reordering a line shifts everything after it.
    Random r(2024);
    EXPECT_EQ(r.Next(), 1319011226);
    EXPECT_EQ(r.Next(), 1353138523);
    EXPECT_EQ(r.Next(), 827785013);
    EXPECT_EQ(r.Next(10), 5);
    EXPECT_EQ(r.Next(10), 0);
    EXPECT_EQ(r.Next(10), 9);
    EXPECT_EQ(r.Next(-5, 5), -5);
    EXPECT_EQ(r.Next(-5, 5), -2);
    EXPECT_EQ(r.Next(-5, 5), 2);
    EXPECT_DOUBLE_EQ(r.NextDouble(), 0.86058915971301386);
    EXPECT_DOUBLE_EQ(r.NextDouble(), 0.28356597204567668);
    // The result sits about 0.937 of the way from 2 to 4: 2 + 2 * 0.937 = 3.874.
    EXPECT_DOUBLE_EQ(r.NextDouble(2.0, 4.0), 3.8742692762626287);
    EXPECT_FLOAT_EQ(r.NextFloat(-1.f, 1.f), -0.750798404f);
}

TEST(RandomGolden, NegativeAndZeroSeeds) {
    // A fresh generator per seed, so both numbers are first draws.
    EXPECT_EQ(Random(0).Next(), 438780713);
    EXPECT_EQ(Random(-1).Next(), 1444351322);
}

TEST(RandomGolden, ShuffleForSeed7) {
    Random r(7);
    EXPECT_EQ(FisherYatesShuffle::Shuffle(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, r),
              (std::vector<int>{1, 4, 8, 6, 9, 7, 2, 5, 3, 0}));
}

TEST(Random, SameSeedSameSequenceOtherSeedOther) {
    // a and b share a seed and must agree on all 50 draws; c only has to differ from them
    // somewhere.
    Random a(99), b(99), c(100);
    std::vector<int> da, db, dc;
    for (int i = 0; i < 50; ++i) {
        da.push_back(a.Next(1000));
        db.push_back(b.Next(1000));
        dc.push_back(c.Next(1000));
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
}

TEST(Random, DrawsStayInTheirRanges) {
    Random r(5);
    for (int i = 0; i < 2000; ++i) {
        int n = r.Next();
        EXPECT_GE(n, 0);
        int m = r.Next(7);
        EXPECT_TRUE(m >= 0 && m < 7) << m;
        int k = r.Next(-3, 4);
        EXPECT_TRUE(k >= -3 && k < 4) << k;
        double d = r.NextDouble();
        EXPECT_TRUE(d >= 0.0 && d < 1.0) << d;
        float f = r.NextFloat(2.f, 3.f);
        // The upper bound itself is accepted here, unlike in the integer and double checks above.
        EXPECT_TRUE(f >= 2.f && f <= 3.f) << f;
    }
    // The widest range does not overflow.
    int wide = r.Next(INT32_MIN, INT32_MAX);
    // INT32_MAX is exclusive, and no int32 lies below INT32_MIN, so one check is enough. The width
    // of this range, 4294967295, fits 32 unsigned bits but not a signed int.
    EXPECT_LT(wide, INT32_MAX);
}

TEST(Random, EveryValueOfASmallRangeTurnsUp) {
    Random r(11);
    std::vector<int> seen(6, 0);
    // 600 draws over 6 values average 100 each, so the limit of 60 leaves wide room. The fixed
    // seed makes the counts the same on each run.
    for (int i = 0; i < 600; ++i) ++seen[r.Next(6)];
    for (int count : seen) EXPECT_GT(count, 60);
}

TEST(Random, EmptyRangesGiveTheirBoundAndStillDraw) {
    // r makes two empty-range draws while twin takes two raw 32-bit values. Equal values
    // afterwards show that an empty range still uses up one raw value, so the later sequence does
    // not depend on whether a range was empty.
    Random r(3), twin(3);
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(4, 4), 4);
    twin.NextUInt32();
    twin.NextUInt32();
    EXPECT_EQ(r.NextUInt32(), twin.NextUInt32());
}

TEST(Random, NextFloatOfEqualBoundsReturnsItAndMakesOneDraw) {
    Random r(8), twin(8);
    EXPECT_EQ(r.NextFloat(2.5f, 2.5f), 2.5f);
    // Keeps twin level with r: a NextFloat, even with equal bounds, uses as much of the sequence
    // as one NextDouble.
    twin.NextDouble();
    EXPECT_EQ(r.Next(), twin.Next());
}

TEST(Random, ReversedBoundsGiveAValueBetweenThem) {
    Random r(8);
    for (int i = 0; i < 200; ++i) {
        double d = r.NextDouble(5.0, 1.0);
        // The first argument stays the inclusive end even when it is the larger, so 5.0 may occur
        // and 1.0 may not. Reversed integer bounds are an error instead, as the next test shows.
        EXPECT_TRUE(d > 1.0 && d <= 5.0) << d;
    }
}

TEST(Random, BadRangesAreArgumentErrors) {
    Random r(1);
    try {
        r.Next(-1);
        // Reached only when nothing was thrown; FAIL also leaves the test, so the second case is
        // then not tried.
        FAIL() << "no error";
    } catch (const Orv::Random::ArgumentOutOfRangeError& e) {
        EXPECT_EQ(e.ParamName(), "maxValue");
    }
    try {
        r.Next(3, 2);
        FAIL() << "no error";
    } catch (const Orv::Random::ArgumentOutOfRangeError& e) {
        EXPECT_EQ(e.ParamName(), "minValue");
    }
}

// The result is a vector of the element type, so a string comes back as chars.
TEST(Shuffle, SwapsFromTheEndWithDrawsUpToI) {
    LowestGenerator lowest;
    // i = 3: swap(3, 0) -> d b c a; i = 2: swap(2, 0) -> c b d a; i = 1: swap(1, 0) -> b c d a.
    EXPECT_EQ(FisherYatesShuffle::Shuffle(std::string("abcd"), lowest),
              (std::vector<char>{'b', 'c', 'd', 'a'}));
}

TEST(Shuffle, DrawCountsAndRanges) {
    struct Case {
        std::size_t n;
        std::size_t draws;
    };
    // n elements need n - 1 draws, and none for n = 0 or 1. For n = 5 the upper bounds asked for
    // are 5, 4, 3, 2.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{5, 4}}) {
        RecordingRandom r(4);
        std::vector<int> input(c.n);
        for (std::size_t i = 0; i < c.n; ++i) input[i] = static_cast<int>(i);
        auto out = FisherYatesShuffle::Shuffle(input, r);
        // Fatal on purpose: the loop below indexes asked up to c.draws.
        ASSERT_EQ(r.asked.size(), c.draws) << c.n;
        for (std::size_t k = 0; k < c.draws; ++k) {
            EXPECT_EQ(r.asked[k].first, 0);
            EXPECT_EQ(r.asked[k].second, static_cast<int>(c.n - k));  // Next(0, i + 1), i from n - 1 down
        }
        auto sorted = out;
        std::sort(sorted.begin(), sorted.end());
        // The input is 0 to n - 1 in ascending order, so sorting the output must give it back
        // exactly.
        EXPECT_EQ(sorted, input) << "a permutation of the input";
    }
}

TEST(Shuffle, LeavesTheInputAloneAndTakesAnySequence) {
    Random a(21), b(21);
    const std::vector<int> input{1, 2, 3, 4, 5, 6};
    // A list has no random access, so the shuffle may not index its input directly.
    std::list<int> asList(input.begin(), input.end());
    auto fromVector = FisherYatesShuffle::Shuffle(input, a);
    auto fromList = FisherYatesShuffle::Shuffle(asList, b);
    EXPECT_EQ(input, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(fromVector, fromList);
    EXPECT_NE(fromVector, input);
}

TEST(Shuffle, GridKeepsItsShapeAndMatchesTheRowByRowSequenceShuffle) {
    const Grid<int> grid{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}};
    RecordingRandom a(13), b(13);
    Grid<int> shuffled = FisherYatesShuffle::Shuffle(grid, a);
    // Cells() lists the grid row by row, so with equal seeds both calls make the same swaps on the
    // same twelve values; hence the 11 draws below.
    std::vector<int> listing = FisherYatesShuffle::Shuffle(grid.Cells(), b);
    EXPECT_EQ(shuffled.Rows(), 3u);
    EXPECT_EQ(shuffled.Columns(), 4u);
    EXPECT_EQ(shuffled.Cells(), listing);
    EXPECT_EQ(a.asked.size(), 11u);
    EXPECT_EQ(grid(1, 2), 6) << "input unchanged";
    EXPECT_NE(shuffled, grid);
}

TEST(Shuffle, OneCellGridIsCopiedWithoutDraws) {
    RecordingRandom r(1);
    Grid<std::string> one{{"only"}};
    EXPECT_EQ(FisherYatesShuffle::Shuffle(one, r), one);
    // Without rows there are no cells to carry the width, so the column count has to be kept
    // separately.
    Grid<int> empty(0, 5);
    EXPECT_EQ(FisherYatesShuffle::Shuffle(empty, r).Columns(), 5u);
    EXPECT_TRUE(r.asked.empty());
}

TEST(Shuffle, SameSeedSameShuffle) {
    Random a(77), b(77);
    std::vector<std::string> names{"ann", "bob", "cyd", "dee", "eve"};
    // The two arguments may be evaluated in either order; a generator for each keeps that from
    // mattering.
    EXPECT_EQ(FisherYatesShuffle::Shuffle(names, a), FisherYatesShuffle::Shuffle(names, b));
}

TEST(Grid, RefusesRaggedRowsAndCellsOutside) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_THROW((Grid<int>{{1, 2}, {3}}), std::invalid_argument);
    Grid<int> g(2, 3, 7);
    EXPECT_EQ(g(1, 2), 7);
    EXPECT_THROW(g(2, 0), std::out_of_range);
    // Counted row by row, (0, 3) would be cell 3 of 6 and look valid, so the column needs its own
    // bound check.
    EXPECT_THROW(g(0, 3), std::out_of_range);
}
