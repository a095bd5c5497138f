// The main menu of the real content left alone: it asks for its authored lower frame rate after its
// authored delay, and for none again in the frame input arrives; an open shop or a loaded level
// keeps it at full rate however long nothing happens. Headless, at a fixed 1/60 s per frame.
#include <gtest/gtest.h>

#include "app/Modules.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/InputEvents.h"
#include "engine/reflect/Content.h"
#include "game/shell/IdleFrameRate.h"
#include "tests/ModuleSetup.h"
#include "tests/e2e/LevelDriver.h"

[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests(RegisterGameModules);

namespace {

class IdleMenu : public LevelDriver {
  protected:
    void Boot() {
        runtime = std::make_unique<Engine::Runtime>();
        Engine::Content::Install(*runtime);
        runtime->LoadScene("scenes/Core.json", Engine::LoadSceneMode::Single);
        Frame();
        idle = Engine::FindFirstObjectByType<IdleFrameRate>();
        ASSERT_NE(idle, nullptr) << "the main menu has no IdleFrameRate";
    }
    int Requested() const { return Engine::Time::requestedFrameRate(); }
    int FramesOf(double seconds) const { return static_cast<int>(seconds / dt + 0.5); }
    // Frames until the menu asks for its idle rate; how many, or -1 when it did not within `seconds`.
    int FramesUntilIdle(double seconds) {
        for (int i = 1; i <= FramesOf(seconds); ++i) {
            Frame();
            if (Requested() != 0) return i;
        }
        return -1;
    }

    IdleFrameRate* idle = nullptr;
};

TEST_F(IdleMenu, LowersTheRateAfterTheAuthoredDelayAndRestoresItInTheFrameOfTheInput) {
    Boot();
    ASSERT_GT(idle->idleFrameRate, 0);
    ASSERT_LT(idle->idleFrameRate, 60) << "the idle rate is the lower one";
    int frames = FramesUntilIdle(idle->idleAfter + 3);
    ASSERT_GE(frames, FramesOf(idle->idleAfter) - 1) << "idle before the delay";
    EXPECT_EQ(Requested(), idle->idleFrameRate);

    Engine::Input::QueuePointer({0, Engine::Input::PointerPhase::Move, {360, 640}});
    Frame();
    EXPECT_EQ(Requested(), 0) << "a pointer move";
    frames = FramesUntilIdle(idle->idleAfter + 1);
    EXPECT_NEAR(frames, FramesOf(idle->idleAfter), 1) << "the delay counts from the input";

    TapAt({360, 640});  // on the room, away from the buttons
    EXPECT_EQ(Requested(), 0) << "a tap";
}

TEST_F(IdleMenu, AnOpenShopAndALoadedLevelAreNeverIdle) {
    Boot();
    Tap("MainUIPrototype.suitButton");
    EXPECT_EQ(FramesUntilIdle(idle->idleAfter + 3), -1) << "with the suit shop open";
    Tap("MainUIPrototype.backButton");
    EXPECT_GT(FramesUntilIdle(idle->idleAfter + 3), 0) << "back on the main view";

    Tap("MainUIPrototype.workButton");
    ASSERT_TRUE(FramesUntil([this] { return !messages.empty(); }, 600)) << "the level did not load";
    EXPECT_EQ(Requested(), 0);
    EXPECT_EQ(FramesUntilIdle(30), -1) << "during the level and its end screen";
}

}  // namespace
