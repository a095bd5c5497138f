/*
 * Holds the strips of the puzzle, shuffles them from the level's variation and decides the outcome
 * after each toggle. A LevelLoaded message leads to Init, which fills the strips and opens play;
 * ToggleSegment then tells the views and calls Win or Lose. The flag isInitialized_ gates the
 * toggles, and Win, Lose and StopPlaying all clear it.
 */
#include "game/minigames/stonks/StonksPuzzleGame.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "game/core/AuthoringError.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"

namespace {
constexpr const char* kNumSegmentsField = "StonksPuzzleGame.numSegments";
}

void StonksPuzzleGame::Describe(Engine::Fields<StonksPuzzleGame>& f) {
    f("numSegments", &StonksPuzzleGame::numSegments);
}

void StonksPuzzleGame::Awake() {
    // A single strip starts upright and its first tap loses: a level nobody can win.
    if (numSegments < 2)
        ThrowAuthoringError(*this, kNumSegmentsField,
                            "must be at least 2 (was " + std::to_string(numSegments) + ")");
    Subscribe<LevelLoaded>([this](const LevelLoaded& m) { Init(m.levelVariation); });
}

void StonksPuzzleGame::Init(std::int32_t seed) {
    // Init is public and can be called without Awake's check, so the count is tested again before
    // it becomes an unsigned size.
    if (numSegments < 1)
        ThrowAuthoringError(*this, kNumSegmentsField,
                            "must be at least 1 to draw strips (was " + std::to_string(numSegments) + ")");
    const auto count = static_cast<std::size_t>(numSegments);
    std::vector<bool> start(count, false);
    // Integer division rounds down: 4 or 5 strips both start with two flipped.
    std::fill_n(start.begin(), count / 2, true);

    // A fresh generator on each Init makes the keys depend on the seed alone, not on earlier
    // draws.
    random.emplace(seed);
    std::vector<std::int32_t> keys(count);
    for (auto& key : keys) key = random->Next();
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Keys 7, 3, 9, 1 give the order 3, 1, 0, 2, so a start of flipped, flipped, upright, upright
    // becomes upright, flipped, flipped, upright. Stability keeps equal keys in index order, so
    // ties cannot change the arrangement.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    segments.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) segments[i] = start[order[i]];

    // Set before the events, so listeners already see a puzzle in play.
    isInitialized_ = true;
    OnInitialized.Invoke();
    OnChanged.Invoke();
}

bool StonksPuzzleGame::GetSegment(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= segments.size()) return false;
    return segments[static_cast<std::size_t>(i)];
}

void StonksPuzzleGame::ToggleSegment(std::int32_t i) {
    if (!isInitialized_) return;
    // A relay wired to a strip that does not exist must not write outside the strips.
    if (i < 0 || static_cast<std::size_t>(i) >= segments.size()) return;
    segments[static_cast<std::size_t>(i)] = !segments[static_cast<std::size_t>(i)];
    // The views start the turn-over first, so the last turn still plays after the outcome.
    OnChanged.Invoke();
    if (std::none_of(segments.begin(), segments.end(), [](bool flipped) { return flipped; })) Win();
    // Win has cleared the flag, so a puzzle just won is not tested for a loss.
    if (isInitialized_ && std::all_of(segments.begin(), segments.end(), [](bool flipped) { return flipped; }))
        Lose();
}

void StonksPuzzleGame::Win() {
    // Cleared before the report, so a toggle made while the level system handles the win is
    // ignored; Lose keeps the same order.
    isInitialized_ = false;
    LevelSystem::Instance().Win();
}

void StonksPuzzleGame::Lose() {
    isInitialized_ = false;
    LevelSystem::Instance().Lose();
}

void StonksPuzzleGame::StopPlaying() {
    isInitialized_ = false;
}
