#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/random/GlobalRandom.h"
#include "game/minigames/whack_a_slacker/WhackASlackerModule.h"
#include "libs/Orv.Random/Generator.h"
#include "tests/ModuleSetup.h"
#include "tests/game/minigames/whack_a_slacker/WhackWorld.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { RegisterWhackASlackerModule(); });

namespace {

TEST_F(WhackTest, SixWorkersAreCreatedInTheLevelScene) {
    BootGame(Flat(-1, 10));
    ASSERT_EQ(game->NumSlackers(), 6);
    for (int i = 0; i < 6; ++i) {
        Slacker* slacker = game->GetSlacker(i);
        ASSERT_NE(slacker, nullptr);
        EXPECT_EQ(slacker->gameObject()->name(), "slacker");
        EXPECT_EQ(slacker->gameObject()->scene(), game->gameObject()->scene());
        EXPECT_EQ(slacker->SleepAmount(), 0);
    }
    EXPECT_EQ(game->GetSlacker(-1), nullptr);
    EXPECT_EQ(game->GetSlacker(6), nullptr);
}

TEST_F(WhackTest, ACurveThatJumpsByThreeSendsThreeWorkersOverThreeFrames) {
    // -1 until second 1, then 2 from second 1.25 on: asks for three workers at once.
    BootGame(Engine::AnimationCurve({{0, -1, 0, 0}, {1, -1, 0, 0}, {1.25f, 2, 0, 0}, {100, 2, 0, 0}}));
    std::vector<std::size_t> counts{Dozing().size()};  // the LevelLoaded frame: 0.25 s
    for (int frame = 0; frame < 8; ++frame) {
        Frame();
        counts.push_back(Dozing().size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 0, 0, 1, 2, 3, 3, 3}));
}

TEST_F(WhackTest, DemandIsLostWhileEveryWorkerDozes) {
    // 6.5 asks for seven workers; the seventh request finds nobody awake.
    BootGame(Flat(6.5f, 100));
    Frames(6);  // requests 2 to 7
    EXPECT_EQ(Dozing().size(), 6u);

    game->GetSlacker(0)->Wake();
    Frames(20);
    EXPECT_FALSE(game->GetSlacker(0)->IsAsleep()) << "the lost request must not come back";

    // One draw per awake worker: 6 + 5 + 4 + 3 + 2 + 1, none for the request that found nobody.
    Orv::Random::Generator expected(0);
    for (int i = 0; i < 21; ++i) expected.NextDouble();
    EXPECT_EQ(Engine::GlobalRandom::value(), static_cast<float>(expected.NextDouble()));
}

TEST_F(WhackTest, SeveralWorkersFallingFullyAsleepInOneFrameLoseOnce) {
    BootGame(Flat(-1, 10));
    std::vector<float> ratios;
    game->OnTimerChanged.Add([&](float ratio) { ratios.push_back(ratio); });
    for (int i = 0; i < 3; ++i) game->GetSlacker(i)->PutToSleep(0.5f);
    Frame();  // all three are due to reach 1 here; the first to get there loses the level
    EXPECT_EQ(losses, 1);
    // The others are notified too, whether they got there first or were stopped by the loss.
    for (int i = 0; i < 3; ++i) game->GetSlacker(i)->OnFullyAsleep.Invoke();
    EXPECT_EQ(losses, 1);

    // The timer has stopped: no more steps, no win when the time would have run out.
    std::size_t stepsAtLoss = ratios.size();
    float barAtLoss = game->TimerRatio();
    Frames(60);
    EXPECT_EQ(ratios.size(), stepsAtLoss);
    EXPECT_EQ(game->TimerRatio(), barAtLoss);
    EXPECT_EQ(wins, 0);

    // A later full sleep changes nothing either.
    game->GetSlacker(3)->PutToSleep(0.25f);
    Frames(2);
    EXPECT_EQ(game->GetSlacker(3)->SleepAmount(), 1.0f);
    EXPECT_EQ(losses, 1);
}

TEST_F(WhackTest, TheLossFreezesTheOtherDozingWorkers) {
    BootGame(Flat(-1, 10));
    game->GetSlacker(0)->PutToSleep(0.5f);
    game->GetSlacker(1)->PutToSleep(4.0f);
    Frame();
    ASSERT_EQ(losses, 1);
    float frozen = game->GetSlacker(1)->SleepAmount();
    EXPECT_GT(frozen, 0.0f);
    Frames(40);
    EXPECT_EQ(game->GetSlacker(1)->SleepAmount(), frozen);
}

TEST_F(WhackTest, WakingAWorkerAfterTheLossResetsItButNotTheOutcome) {
    BootGame(Flat(-1, 10));
    game->GetSlacker(2)->PutToSleep(0.25f);
    Frame();
    ASSERT_EQ(losses, 1);
    game->GetSlacker(2)->Wake();
    Frames(4);
    EXPECT_EQ(game->GetSlacker(2)->SleepAmount(), 0);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
}

struct TimerCase {
    float length;
    float dt;
};

class WhackTimer : public WhackTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(WhackTimer, TheLastStepRaisesExactlyOneAndWins) {
    dt = GetParam().dt;
    BootGame(Flat(-1, GetParam().length));
    std::vector<float> ratios{game->TimerRatio()};
    game->OnTimerChanged.Add([&](float ratio) { ratios.push_back(ratio); });
    for (int frame = 0; frame < 1000 && wins == 0; ++frame) Frame();

    ASSERT_EQ(wins, 1);
    EXPECT_EQ(ratios.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(ratios.begin(), ratios.end()));
    if (ratios.size() >= 2) {  // a level shorter than a frame has one step only
        EXPECT_LT(ratios[ratios.size() - 2], 1.0f);
    }
    Frames(10);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, WhackTimer,
                         ::testing::Values(TimerCase{1, 0.1f}, TimerCase{3, 0.7f}, TimerCase{2.5f, 0.25f},
                                           TimerCase{0.05f, 0.25f}));

TEST_F(WhackTest, AWinStopsEveryDozingWorker) {
    BootGame(Engine::AnimationCurve({{0, 0, 0, 0}, {1, 0, 0, 0}}), 5);
    Frames(3);  // the time runs out at 1 s; the first worker has dozed 1 s of 5
    ASSERT_EQ(wins, 1);
    ASSERT_EQ(Dozing().size(), 1u);
    Slacker* dozer = game->GetSlacker(Dozing().front());
    float frozen = dozer->SleepAmount();
    EXPECT_GT(frozen, 0.0f);
    Frames(40);
    EXPECT_EQ(dozer->SleepAmount(), frozen);
    EXPECT_EQ(losses, 0);
}

// The order in which the workers of a level doze off, worked out from the rules: one draw per awake
// worker in index order from a generator seeded with the variation; the smallest draw goes.
std::vector<int> ExpectedOrder(std::int32_t variation, int count) {
    Orv::Random::Generator generator(variation);
    std::vector<bool> dozing(6, false);
    std::vector<int> order;
    for (int n = 0; n < count; ++n) {
        int chosen = -1;
        float smallest = 0;
        for (int i = 0; i < 6; ++i) {
            if (dozing[i]) continue;
            auto draw = static_cast<float>(generator.NextDouble());
            if (chosen < 0 || draw < smallest) {
                chosen = i;
                smallest = draw;
            }
        }
        dozing[chosen] = true;
        order.push_back(chosen);
    }
    return order;
}

class WhackVariation : public WhackTest, public ::testing::WithParamInterface<std::int32_t> {
  protected:
    // Plays a level that asks for one more worker every frame and lists who went, in order.
    std::vector<int> PlayOrder() {
        BootGame(Flat(10, 100), 100, GetParam());
        std::vector<int> order;
        auto collect = [&] {
            for (int i : Dozing())
                if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
        };
        collect();
        for (int frame = 0; frame < 5; ++frame) {
            Frame();
            collect();
        }
        return order;
    }
};

TEST_P(WhackVariation, TheVariationDecidesWhoDozesOff) {
    EXPECT_EQ(PlayOrder(), ExpectedOrder(GetParam(), 6));
}

INSTANTIATE_TEST_SUITE_P(Variations, WhackVariation, ::testing::Values(0, 1, 7, 12));

TEST(WhackOrder, DifferentVariationsGiveDifferentOrders) {
    // Guards the expectation above against a generator that ignores its seed.
    EXPECT_NE(ExpectedOrder(0, 6), ExpectedOrder(1, 6));
}

TEST_F(WhackTest, ANonPositiveLevelLengthIsRefusedByTheTimer) {
    EXPECT_THROW(BootGame(Flat(1, 0)), std::invalid_argument);
}

}  // namespace
