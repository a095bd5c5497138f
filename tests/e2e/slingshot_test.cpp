// The slingshot level on the real content, at the first four variations. A careful player watches
// the model's marker and window and taps (on the level's touch area, through the pointer path)
// when the marker will be inside the window at the tap; the ball goes through the window, the
// level is won after its delay and the next stage is saved. A careless player taps while the
// marker is outside: the ball hits the wall and the level is lost with nothing saved.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "game/minigames/slingshot/SlingshotGame.h"
#include "game/minigames/slingshot/SlingshotShotView.h"
#include "game/minigames/slingshot/SlingshotWindowView.h"
#include "tests/e2e/LevelDriver.h"

namespace {

class SlingshotLevel : public LevelDriver, public ::testing::WithParamInterface<int> {
  protected:
    SlingshotGame* Game() const { return Engine::FindFirstObjectByType<SlingshotGame>(); }

    // Waits until the marker, one frame ahead (a tap's release lands in the second frame after
    // its press, and the marker moves once in between), will be inside (or outside) the window
    // by a margin; then taps.
    void TapWhenMarker(bool inside) {
        const float margin = 0.06f;
        float last = Game()->SwingPosition();
        for (int i = 0; i < 60 * 10; ++i) {
            Frame();
            const float now = Game()->SwingPosition();
            const float next = now + (now - last);
            last = now;
            const float half = Game()->WindowSize() / 2, d = std::abs(next - Game()->WindowPosition());
            if (inside ? d < half - margin : d > half + margin) {
                ASSERT_TRUE(tapPoint_);
                TapAt(*tapPoint_);
                return;
            }
        }
        FAIL() << "the marker never came " << (inside ? "inside" : "outside") << " the window";
    }

    void Play(bool careful) {
        const int variation = GetParam();
        stage = LevelList::StageOf("Slingshot", variation);
        StartLevel(stage);
        ASSERT_NE(Game(), nullptr);
        ASSERT_TRUE(Game()->IsInitialized());
        tapPoint_ = PointOf("Canvas/Touch Area");
        TapWhenMarker(careful);
        ASSERT_EQ(Game()->Outcome(), careful ? SlingshotGame::Outcomes::Won : SlingshotGame::Outcomes::Lost);
        // The animation plays before the level flow hears of it.
        EXPECT_EQ(messages.size(), 1u);
        ASSERT_TRUE(FramesUntil([&] { return careful ? WonShown() : LostShown(); }, 60 * 4));
        const std::string name =
            "(Slingshot" + std::string(careful ? "_" : " ") + std::to_string(variation) + ")";
        EXPECT_EQ(messages, (std::vector<std::string>{"Finished loading Level_" + std::to_string(stage) +
                                                          " (Slingshot_" + std::to_string(variation) + ")",
                                                      "Level_" + std::to_string(stage) +
                                                          (careful ? " complete " : " failed ") + name}));
        // Where physics took the ball: past the window's wall, or still in front of it.
        auto* shot = Engine::FindFirstObjectByType<SlingshotShotView>();
        ASSERT_NE(shot, nullptr);
        ASSERT_TRUE(shot->Launched());
        const float wallZ = shot->windowView->windowPos->position().z;
        const float ballZ = shot->projectile->transform()->position().z;
        if (careful)
            EXPECT_LT(ballZ, wallZ - 0.3f);
        else
            EXPECT_GT(ballZ, wallZ + 0.1f);
    }

    std::int32_t stage = 0;

  private:
    std::optional<Engine::Vector2> tapPoint_;
};

TEST_P(SlingshotLevel, ACarefulTapInsideTheWindowShootsThroughAndWins) {
    Play(true);
    EXPECT_EQ(SavedStage(), stage + 1);
}

TEST_P(SlingshotLevel, ACarelessTapOutsideTheWindowHitsTheWallAndLoses) {
    Play(false);
    EXPECT_EQ(SavedStage(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Variations, SlingshotLevel, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Variation" + std::to_string(info.param); });

}  // namespace
