// The tuning of the whack-a-slacker level, played by scripted bots on the real content: a player
// who watches and taps a dozing worker within about a second wins every variation, one who reacts
// three seconds late loses, and blind tapping round the six cubicles at two taps a second loses.
//
// Bots tap through the level's real input path (a ray from the camera through the screen point of
// the worker's body), one tap at a time, at most one every kTapGap seconds as a thumb would. The
// table of outcomes is printed (OH_BOT_TABLE=1 prints it even when every case passes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/GameObject.h"
#include "engine/input/PointerEvents.h"
#include "engine/render/Camera.h"
#include "game/core/EventBus.h"
#include "game/minigames/whack_a_slacker/WhackASlackerInputView.h"
#include "game/progression/LevelMessages.h"
#include "tests/e2e/WhackRun.h"

namespace {

constexpr float kTapGap = 0.3f;  // seconds between two taps of one thumb
constexpr int kVariations = 4;

enum class Outcome { Won, Lost, Undecided };

const char* Name(Outcome o) {
    return o == Outcome::Won ? "won" : o == Outcome::Lost ? "lost" : "undecided";
}

// nullopt: the blind bot; otherwise the watching bot's reaction delay in seconds.
struct Bot {
    std::optional<float> reaction;
    std::string Label() const {
        if (!reaction) return "blind round, 2 taps/s";
        char text[32];
        std::snprintf(text, sizeof text, "reacts after %.1f s", double(*reaction));
        return text;
    }
};

Outcome PlayLevel(const Bot& bot, std::int32_t variation, float* endTime) {
    e2e::ScratchData data("whack-bots");
    Engine::HeadlessBackend backend;
    Engine::Runtime runtime;
    WhackASlackerGame* game = e2e::EnterWhackLevel(runtime, variation, [&] { runtime.Tick(e2e::kFrame); });
    if (!game) return Outcome::Undecided;
    auto* view = Engine::FindFirstObjectByType<WhackASlackerGameView>();
    auto* input = Engine::FindFirstObjectByType<WhackASlackerInputView>();
    Outcome outcome = Outcome::Undecided;
    EventBus::Subscribe<LevelComplete>([&](LevelComplete&) { outcome = Outcome::Won; });
    EventBus::Subscribe<LevelFailed>([&](LevelFailed&) { outcome = Outcome::Lost; });

    auto tap = [&](int cubicle) {
        Engine::GameObject* body =
            view->slackerViews[std::size_t(cubicle)]->gameObject()->Find("Worker/Body/Torso");
        Engine::Vector3 screen = Engine::Camera::main()->WorldToScreenPoint(body->transform()->position());
        Engine::PointerEventData e;
        e.position = {screen.x, screen.y};
        e.pressPosition = e.position;
        input->HandleClick(e);
    };

    const int n = game->NumSlackers();
    std::vector<float> dozingSince(std::size_t(n), -1);
    std::deque<std::pair<float, int>> due;  // (time to tap, cubicle)
    float now = 0, lastTap = -1e9f;
    int round = 0;
    for (int frame = 0; frame < 60 * 60 && outcome == Outcome::Undecided; ++frame) {
        runtime.Tick(e2e::kFrame);
        now += e2e::kFrame;
        if (outcome != Outcome::Undecided) break;
        if (!bot.reaction) {
            if (now - lastTap >= 0.5f) {
                tap(round++ % n);
                lastTap = now;
            }
            continue;
        }
        // What a watching player sees: a worker who has started to doze.
        for (int i = 0; i < n; ++i) {
            bool dozing = game->GetSlacker(i)->IsAsleep();
            if (dozing && dozingSince[std::size_t(i)] < 0) {
                dozingSince[std::size_t(i)] = now;
                due.emplace_back(now + *bot.reaction, i);
            }
            if (!dozing) dozingSince[std::size_t(i)] = -1;
        }
        if (!due.empty() && due.front().first <= now && now - lastTap >= kTapGap) {
            tap(due.front().second);
            due.pop_front();
            lastTap = now;
        }
    }
    *endTime = now;
    return outcome;
}

}  // namespace

// One row of the table per bot, each its own test (so that a slow build runs them side by side).
class WhackBots : public ::testing::TestWithParam<Bot> {};

TEST_P(WhackBots, WatchingWinsBlindOrLateLoses) {
    const Bot bot = GetParam();
    std::string row = "| " + bot.Label() + " |";
    for (int v = 0; v < kVariations; ++v) {
        float end = 0;
        Outcome outcome = PlayLevel(bot, v, &end);
        char cell[48];
        std::snprintf(cell, sizeof cell, " %s at %.1f s |", Name(outcome), double(end));
        row += cell;
        ASSERT_NE(outcome, Outcome::Undecided) << bot.Label() << ", variation " << v;
        std::optional<Outcome> expected;
        if (bot.reaction && *bot.reaction <= 1.0f) expected = Outcome::Won;
        if (!bot.reaction || *bot.reaction >= 3.0f) expected = Outcome::Lost;
        if (expected) {
            EXPECT_EQ(outcome, *expected) << bot.Label() << ", variation " << v;
        }
    }
    if (HasFailure() || std::getenv("OH_BOT_TABLE"))
        std::printf("| bot | variation 0 | variation 1 | variation 2 | variation 3 |\n%s\n", row.c_str());
}

INSTANTIATE_TEST_SUITE_P(Bots, WhackBots,
                         ::testing::Values(Bot{0.5f}, Bot{1.0f}, Bot{1.5f}, Bot{2.0f}, Bot{2.5f}, Bot{3.0f},
                                           Bot{std::nullopt}),
                         [](const auto& info) {
                             if (!info.param.reaction) return std::string("BlindRound");
                             return "Reacts" + std::to_string(int(*info.param.reaction * 10)) + "Tenths";
                         });
