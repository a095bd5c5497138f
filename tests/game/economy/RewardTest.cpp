#include <gtest/gtest.h>

#include <limits>

#include "game/economy/CurrencyRewarded.h"
#include "game/progression/LevelMessages.h"
#include "tests/game/economy/EconomyWorld.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace {

using Journal = std::vector<std::string>;

// Notes, in order, what a win does: the rewards announced (with what the file held then) and the
// level messages.
class WinProbe : public BusSubscriber {
  public:
    Journal* journal = nullptr;
    void Awake() override {
        Subscribe<LevelComplete>([this](LevelComplete&) { journal->push_back("LevelComplete"); });
        Subscribe<CurrencyRewarded>([this](CurrencyRewarded& m) {
            auto disk = EconomyWorld::OnDisk();
            journal->push_back(m.logMessage + "; on disk: stage " + std::to_string(disk->currentStage) +
                               ", coins " + std::to_string(disk->currencies.at(0)));
        });
    }
};

struct RewardWorld : EconomyWorld {
    Journal journal;
    RewardWorld() {
        author = [this](Engine::Scene& s) {
            Engine::GameObject::Create("Probe", &s)->AddComponent<WinProbe>()->journal = &journal;
            reward->OnChanged.Add(
                [this] { journal.push_back("reward view: +" + std::to_string(reward->CurrentReward())); });
        };
    }
};

using RewardTest = ProgressionTest;

TEST_F(RewardTest, AWinSavesTheRewardBeforeTheStageIsRaised) {
    RewardWorld world;
    world.Boot();
    world.WinLevel();
    // The reward system subscribed before this probe, so it has paid, saved and notified by the time
    // the probe hears LevelComplete; the stage was still 0 on disk when the reward went out.
    EXPECT_EQ(world.journal, (Journal{"30 coins(s) awarded; on disk: stage 0, coins 30", "reward view: +30",
                                      "LevelComplete"}));
    auto disk = EconomyWorld::OnDisk();
    EXPECT_EQ(disk->currentStage, 1);
    EXPECT_EQ(disk->currencies, (std::vector<std::int32_t>{30, 0}));
    EXPECT_EQ(world.reward->CurrentReward(), 30);
}

TEST_F(RewardTest, TheRewardGrowsWithTheStageAndSaturates) {
    struct Case {
        std::int32_t first, additional, stage, reward;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    for (const Case& c : {Case{30, 5, 0, 30}, Case{30, 5, 1, 35}, Case{30, 5, 10, 80}, Case{30, 0, 7, 30},
                          Case{30, 5, kMax, kMax}, Case{kMax, 1, 1, kMax}}) {
        SaveFileData record;
        record.currentStage = c.stage;
        record.currencies = {kMax - 1};
        EconomyWorld::WriteSave(record);
        RewardWorld world;
        world.Boot();
        world.reward->firstReward = c.first;
        world.reward->additionalReward = c.additional;
        EXPECT_EQ(world.reward->RewardFor(c.stage), c.reward);
        world.WinLevel();
        EXPECT_EQ(world.reward->CurrentReward(), c.reward) << "stage " << c.stage;
        // The balance stops at the top instead of wrapping round to a debt.
        EXPECT_EQ(world.Coins()->Balance(), kMax);
    }
}

TEST_F(RewardTest, TwoWinsFromAFreshStartPayThirtyThenThirtyFive) {
    {
        RewardWorld world;
        world.Boot();
        world.WinLevel();
    }
    RewardWorld world;
    world.Boot();
    EXPECT_EQ(world.Coins()->Balance(), 30);
    EXPECT_EQ(world.reward->CurrentReward(), 0);  // a new core scene has paid nothing yet
    world.WinLevel();
    EXPECT_EQ(world.Coins()->Balance(), 65);
    EXPECT_EQ(EconomyWorld::OnDisk()->currencies.at(0), 65);
}

TEST_F(RewardTest, AWinBeforeTheWalletIsKnownPaysNothingAndSaysSo) {
    RewardWorld world;
    world.runtime.LoadScene("Core", Engine::LoadSceneMode::Single);
    world.runtime.ProcessPendingScenes();  // awake and subscribed, but SaveGameLoaded not yet sent
    logLines.clear();
    EventBus::Send(std::make_shared<LevelComplete>("A", 0, 0, 0));
    EXPECT_EQ(world.reward->CurrentReward(), 0);
    EXPECT_EQ(world.journal, Journal{"LevelComplete"});
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("pays nothing"), std::string::npos) << logLines[0];
    world.Tick();
    EXPECT_EQ(world.Coins()->Balance(), 0);
}

TEST_F(RewardTest, OtherCurrenciesWalletsAreNotPaid) {
    RewardWorld world;
    world.author = [&world, probe = world.author](Engine::Scene& s) {
        probe(s);
        world.reward->currency = world.catalogue.gems;
    };
    world.Boot();
    world.WinLevel();
    EXPECT_EQ(EconomyWorld::OnDisk()->currencies, (std::vector<std::int32_t>{0, 30}));
}

}  // namespace
