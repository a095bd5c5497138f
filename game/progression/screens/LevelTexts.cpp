/*
 * Answers each of three level messages along one shared path: draw a random entry, find the first
 * active view of the matching type and hand it the raw text, which the view unescapes itself.
 * Nothing is kept between messages, as every draw builds its own generator.
 */
#include "game/progression/screens/LevelTexts.h"

#include <chrono>
#include <cstdint>

#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/screens/GameLostView.h"
#include "game/progression/screens/GameWonView.h"
#include "game/progression/screens/OnboardingTextView.h"
#include "libs/Orv.Random/Random.h"

namespace {

// Folds the clock's high 32 bits into the low ones: 0x100000005 gives 5 ^ 1 = 4.
std::int32_t ClockSeed() {
    auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Both halves, so that calls close together in time still get different seeds.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

template <class V>
void PutRandomText(const std::vector<std::string>& texts) {
    std::optional<std::string> pick = LevelTexts::GetRandomText(texts);
    if (!pick || pick->empty()) return;
    // With no such view active the text is dropped, not kept for later.
    if (V* view = Engine::FindFirstObjectByType<V>()) view->SetText(*pick);
}

}  // namespace

void LevelTexts::Describe(Engine::Fields<LevelTexts>& f) {
    f("onboardingTexts", &LevelTexts::onboardingTexts)("winTexts", &LevelTexts::winTexts)(
        "loseTexts", &LevelTexts::loseTexts);
}

void LevelTexts::Awake() {
    Subscribe<LevelLoaded>([this](LevelLoaded&) { SetOnboardingText(); });
    Subscribe<LevelComplete>([this](LevelComplete&) { SetWinText(); });
    Subscribe<LevelFailed>([this](LevelFailed&) { SetLoseText(); });
}

void LevelTexts::SetOnboardingText() {
    PutRandomText<OnboardingTextView>(onboardingTexts);
}

void LevelTexts::SetWinText() {
    PutRandomText<GameWonView>(winTexts);
}

void LevelTexts::SetLoseText() {
    PutRandomText<GameLostView>(loseTexts);
}

std::optional<std::string> LevelTexts::GetRandomText(const std::vector<std::string>& texts) {
    if (texts.empty()) return std::nullopt;
    Orv::Random::Random random(ClockSeed());
    // The index must stay below the size: three texts allow 0, 1 or 2.
    return texts[static_cast<std::size_t>(random.Next(0, static_cast<std::int32_t>(texts.size())))];
}
