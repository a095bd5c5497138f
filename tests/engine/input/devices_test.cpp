/*
 * Checks how queued keyboard, mouse and pointer input turns into the state that the Input queries
 * report. The tests queue events first, then call Frame, which ticks the runtime and makes them
 * visible; the queries afterwards describe that one frame. Down and up edges last a single frame,
 * while held state and axis values carry over from one frame to the next. The state belongs to the
 * current Runtime, so the fixture gives each test a fresh one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/input/Cursor.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvents.h"

using namespace Engine;

namespace {

class DevicesTest : public ::testing::Test {
  protected:
    // The default step of 0.1 s matters to the axis tests: at 3 units per second an axis moves 0.3
    // per frame.
    void Frame(float dt = 0.1f) { rt.Tick(dt); }
    Runtime rt;
};

TEST_F(DevicesTest, KeyPressedAndReleasedInOneFrameShowsBothEdgesForThatFrameOnly) {
    Input::QueueKey("e", true);
    // Both changes are read in one tick and the key ends up released. The edges are therefore
    // recorded on their own and not worked out by comparing the held state of two frames, which
    // would miss the tap.
    Input::QueueKey("e", false);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("e"));
    EXPECT_TRUE(Input::GetKeyUp("e"));
    EXPECT_FALSE(Input::GetKey("e"));
    Frame();
    EXPECT_FALSE(Input::GetKeyDown("e"));
    EXPECT_FALSE(Input::GetKeyUp("e"));
}

TEST_F(DevicesTest, HeldKeyHasItsDownEdgeOnceAndRepeatsAreIgnored) {
    Input::QueueKey("Q", true);  // names are case-insensitive
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("q"));
    EXPECT_TRUE(Input::GetKey("q"));
    Input::QueueKey("q", true);  // the platform's key repeat
    // A second press of a key that is already down changes nothing, so the down edge stays false
    // while the key still counts as held.
    Frame();
    EXPECT_FALSE(Input::GetKeyDown("q"));
    EXPECT_TRUE(Input::GetKey("Q"));
    Input::QueueKey("q", false);
    Frame();
    EXPECT_TRUE(Input::GetKeyUp("q"));
    EXPECT_FALSE(Input::GetKey("q"));
}

TEST_F(DevicesTest, JumpFollowsSpace) {
    // The button has no events of its own; its down, held and up answers come from the space key.
    Input::QueueKey("space", true);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButton("Jump"));
    Input::QueueKey("space", false);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    EXPECT_FALSE(Input::GetButton("Jump"));
}

TEST_F(DevicesTest, UnknownAxesAndButtonsAreErrors) {
    EXPECT_THROW(Input::GetAxis("Horizonal"), ArgumentError);
    EXPECT_THROW(Input::GetButton("Fire"), ArgumentError);
    // An unknown axis or button name throws, but an unknown key name simply reads as not pressed.
    EXPECT_FALSE(Input::GetKey("no such key"));
}

// The smoothed value moves towards the raw one by 0.3 a frame and stops at the target, so 0.9 is
// followed by 1.0 and not 1.2. After release it falls back at the same rate, 1.0 to 0.7. The raw
// value jumps at once.
TEST_F(DevicesTest, KeyboardAxesRampAndSnapToZeroOnReversal) {
    struct Step {
        std::vector<std::pair<const char*, bool>> keys;
        float horizontal, raw;
    };
    // 3 units per second at 0.1 s frames.
    std::vector<Step> steps = {
        {{{"d", true}}, 0.3f, 1},
        {{}, 0.6f, 1},
        {{}, 0.9f, 1},
        {{}, 1.0f, 1},
        {{{"d", false}}, 0.7f, 0},
        {{{"left", true}}, -0.3f, -1},  // reversal: from 0, not from 0.7
        {{{"right", true}}, 0.0f, 0},   // both directions: back to rest
        {{}, 0.0f, 0},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Steps with an empty key list queue nothing, so keys from earlier steps stay held and the
        // axis goes on ramping.
        for (auto& [key, down] : steps[i].keys) Input::QueueKey(key, down);
        Frame();
        EXPECT_NEAR(Input::GetAxis("Horizontal"), steps[i].horizontal, 1e-5) << "frame " << i;
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), steps[i].raw) << "frame " << i;
        EXPECT_EQ(Input::GetAxis("Vertical"), 0) << "frame " << i;
    }
}

TEST_F(DevicesTest, AxesRampInUnscaledTime) {
    rt.clock().SetTimeScale(0.25f);
    Input::QueueKey("w", true);
    Frame(0.2f);
    // The ramp uses the real 0.2 s: 3 x 0.2 = 0.6. Time scaled by 0.25 would give only 0.15.
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.6f, 1e-5);
}

TEST_F(DevicesTest, MouseAxesAreTheFramesMotionScaledWithYUp) {
    Input::QueueMouseMotion({10, 5});
    Input::QueueMouseMotion({4, -1});
    Frame();
    // Motions queued within one frame add up: 10 + 4 = 14 in x and 5 - 1 = 4 in y. The y sum
    // changes sign because window pixels grow downwards while the axis grows upwards.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 14 * Input::kMouseAxisPerPixel, 1e-5);
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -4 * Input::kMouseAxisPerPixel, 1e-5);
    // Motion is not held like a key, so a frame without new movement reads exactly zero.
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
    EXPECT_EQ(Input::GetAxis("Mouse Y"), 0);
}

TEST_F(DevicesTest, MouseButtonEdges) {
    Input::QueueMouseButton(1, true);
    // A press of pointer 0 also counts as the left mouse button, so button 0 goes down without a
    // button event of its own.
    Input::QueuePointer({0, Input::PointerPhase::Down, {5, 5}});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(2));
    Input::QueueMouseButton(0, true);  // the backend reporting the left button twice
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::QueuePointer({0, Input::PointerPhase::Up, {5, 5}});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButton(1));
    // A button number beyond the known ones reads as not pressed and raises no error.
    EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(DevicesTest, EscapeReleasesTheCursorLock) {
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    Cursor::SetLockState(CursorLockMode::Locked);
    Input::QueueKey("a", true);
    // Another key leaves the lock in place, so the release below is due to escape alone.
    Frame();
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    Input::QueueKey("escape", true);
    Frame();
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
}

TEST_F(DevicesTest, EachRuntimeHasItsOwnState) {
    Input::QueueKey("a", true);
    Frame();
    {
        // The newest Runtime becomes the current one and starts with no keys held. When it is
        // destroyed at the end of the block the fixture's runtime is current again, with its key
        // still down.
        Runtime other;
        EXPECT_FALSE(Input::GetKey("a"));
    }
    EXPECT_TRUE(Input::GetKey("a"));
}

TEST_F(DevicesTest, AnyInputIsTrueOnlyInTheFrameWhoseQueueHeldSomething) {
    const std::vector<std::function<void()>> kinds = {
        [] {
            Input::QueuePointer({0, Input::PointerPhase::Move, {5, 5}});
        },
        [] { Input::QueueKey("x", true); },  // held afterwards: no new input
        [] { Input::QueueMouseButton(1, true); },
        [] {
            Input::QueueMouseMotion({1, 0});
        },
        [] { Input::QueueActivity(); },
    };
    Frame();
    EXPECT_FALSE(Input::AnyInputThisFrame());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        kinds[i]();
        // Queueing alone does not set the flag. It turns true in the tick that reads the queue and
        // false again in the next tick, even for the key and the button that stay held.
        EXPECT_FALSE(Input::AnyInputThisFrame()) << "queued, not yet read: " << i;
        Frame();
        EXPECT_TRUE(Input::AnyInputThisFrame()) << i;
        Frame();
        EXPECT_FALSE(Input::AnyInputThisFrame()) << "the frame after: " << i;
    }
}

TEST(Devices, ActivityWithoutARuntimeIsDropped) {
    // No Runtime exists yet, so there is no queue to hold this event. It must neither fail nor
    // turn up in the runtime created afterwards.
    Input::QueueActivity();
    Runtime rt;
    rt.Tick(0.1f);
    EXPECT_FALSE(Input::AnyInputThisFrame());
}

TEST(Devices, KeyNamesAreTheSdlNames) {
    // Names may contain a space and may use capitals, as in "Left Shift", but shortened forms such
    // as "esc" are not accepted.
    for (const char* name : {"space", "a", "escape", "left", "Left Shift", "f5", "7"})
        EXPECT_TRUE(Input::IsKeyName(name)) << name;
    for (const char* name : {"", "spacebar", "esc", "f13", "ab"})
        EXPECT_FALSE(Input::IsKeyName(name)) << name;
}

}  // namespace
