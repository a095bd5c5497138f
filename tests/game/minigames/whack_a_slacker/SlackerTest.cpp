/*
 * Checks how a single worker dozes, wakes and freezes when the level ends. The fixture records the
 * sleep amount at each OnChanged, so tests compare whole sequences of steps. The level's own curve
 * stays at -1 and sends nobody, which leaves PutToSleep and Wake as the sole causes of change.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "tests/game/minigames/whack_a_slacker/WhackWorld.h"

namespace {

// The workers of a level whose curve never sends anyone: each test doses them by hand.
class SlackerTest : public WhackTest {
  protected:
    void SetUp() override {
        WhackTest::SetUp();
        BootGame(Flat(-1, 100));
        slacker = game->GetSlacker(0);
        slacker->OnChanged.Add([this] { amounts.push_back(slacker->SleepAmount()); });
        slacker->OnFullyAsleep.Add([this] { ++fullyAsleep; });
    }

    Slacker* slacker = nullptr;
    std::vector<float> amounts;  // at every OnChanged
    int fullyAsleep = 0;
};

TEST_F(SlackerTest, DozingRisesLinearlyToExactlyOneAndEndsOnce) {
    slacker->PutToSleep(1);
    Frames(2);
    slacker->PutToSleep(1);  // dozing already: ignored, the first dozing goes on
    Frames(6);
    // The first quarter shows in the call itself, then each frame adds 0.25. A restart by the
    // second PutToSleep would have put another 0.25 after 0.75.
    EXPECT_EQ(amounts, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(fullyAsleep, 1);
    EXPECT_EQ(slacker->SleepAmount(), 1.0f);
}

TEST_F(SlackerTest, WakingAnAwakeWorkerRaisesOnChangedAndStartsNothing) {
    slacker->Wake();
    Frames(5);
    EXPECT_EQ(amounts, (std::vector<float>{0}));
    EXPECT_FALSE(slacker->IsAsleep());
}

TEST_F(SlackerTest, AWokenWorkerCanDozeAgainFromTheStart) {
    slacker->PutToSleep(1);
    Frame();
    slacker->Wake();
    slacker->PutToSleep(1);
    // The 0 comes from Wake; the new dozing then begins at 0.25 rather than going on from 0.5.
    EXPECT_EQ(amounts, (std::vector<float>{0.25f, 0.5f, 0.0f, 0.25f}));
}

class LevelEnd : public SlackerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LevelEnd, FreezesDozingWhereItIs) {
    slacker->PutToSleep(1);
    Frame();
    if (GetParam())
        EventBus::Send(std::make_shared<LevelComplete>("Whack", 0, 0, 0));
    else
        EventBus::Send(std::make_shared<LevelFailed>("Whack", 0, 0, 0));
    std::size_t changes = amounts.size();
    Frames(10);
    EXPECT_EQ(amounts.size(), changes) << "no notification on freezing, nor after";
    EXPECT_EQ(slacker->SleepAmount(), 0.5f);
    EXPECT_EQ(fullyAsleep, 0);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LevelEnd, ::testing::Values(true, false));

TEST_F(SlackerTest, OnlyTheProbedCubicleLogsItsAmounts) {
    // Logging depends on this object name, so worker 0, which dozes alongside, adds no lines.
    game->GetSlacker(1)->gameObject()->SetName("CubicleOffice__1");
    logLines.clear();
    game->GetSlacker(1)->Wake();
    game->GetSlacker(1)->PutToSleep(1);
    slacker->PutToSleep(1);
    Frames(4);
    EXPECT_EQ(logLines, (std::vector<std::string>{"0", "0.25", "0.5", "0.75", "1"}));
}

}  // namespace
