// The stock-chart level on the real content, at the first four variations: a careful player taps
// exactly the strips that are upside down and wins, and the next stage is saved; a careless one
// turns the upright strips over until the whole chart is upside down, and loses with nothing saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/minigames/stonks/StonksPuzzleGame.h"
#include "game/minigames/stonks/StonksPuzzleGameView.h"
#include "tests/e2e/LevelDriver.h"

namespace {

class StockChartLevel : public LevelDriver, public ::testing::WithParamInterface<int> {
  protected:
    StonksPuzzleGame* Game() const { return Engine::FindFirstObjectByType<StonksPuzzleGame>(); }
    std::string StripRef(int i) const {
        return "StonksPuzzleGameView.segmentViews[" + std::to_string(i) + "]";
    }
    // The strips whose state is `flipped`, in strip order.
    std::vector<int> Strips(bool flipped) const {
        std::vector<int> out;
        for (int i = 0; i < Game()->NumSegments(); ++i)
            if (Game()->GetSegment(i) == flipped) out.push_back(i);
        return out;
    }
    std::string Loaded(std::int32_t stage, int variation) const {
        return "Finished loading Level_" + std::to_string(stage) + " (StockChart_" +
               std::to_string(variation) + ")";
    }
};

TEST_P(StockChartLevel, ACarefulPlayerTurnsExactlyTheUpsideDownStripsAndWins) {
    const int variation = GetParam();
    const std::int32_t stage = LevelList::StageOf("StockChart", variation);
    StartLevel(stage);
    ASSERT_NE(Game(), nullptr);
    std::vector<int> flipped = Strips(true);
    ASSERT_EQ(flipped.size(), static_cast<std::size_t>(Game()->NumSegments() / 2));
    for (int i : flipped) {
        EXPECT_TRUE(messages.size() == 1) << "the level ended before strip " << i;
        Tap(StripRef(i));
        EXPECT_FALSE(Game()->GetSegment(i)) << "strip " << i << " did not turn";
    }
    ASSERT_TRUE(FramesUntil([this] { return WonShown(); }, 120));
    EXPECT_EQ(messages,
              (std::vector<std::string>{Loaded(stage, variation), "Level_" + std::to_string(stage) +
                                                                      " complete (StockChart_" +
                                                                      std::to_string(variation) + ")"}));
    EXPECT_EQ(SavedStage(), stage + 1);
    // The chart stays, no longer tappable.
    Tap(StripRef(0));
    EXPECT_FALSE(Game()->GetSegment(0));
    EXPECT_EQ(messages.size(), 2u);
}

TEST_P(StockChartLevel, ACarelessPlayerTurnsTheUprightStripsUntilAllAreUpsideDownAndLoses) {
    const int variation = GetParam();
    const std::int32_t stage = LevelList::StageOf("StockChart", variation);
    StartLevel(stage);
    ASSERT_NE(Game(), nullptr);
    for (int i : Strips(false)) Tap(StripRef(i));
    ASSERT_TRUE(FramesUntil([this] { return LostShown(); }, 120));
    EXPECT_EQ(messages, (std::vector<std::string>{Loaded(stage, variation),
                                                  "Level_" + std::to_string(stage) + " failed (StockChart " +
                                                      std::to_string(variation) + ")"}));
    EXPECT_FALSE(WonShown());
    EXPECT_EQ(SavedStage(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Variations, StockChartLevel, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Variation" + std::to_string(info.param); });

}  // namespace
