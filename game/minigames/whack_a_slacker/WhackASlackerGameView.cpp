/*
 * Binds to the game on waking, then forwards its timer to the time bar and pairs cubicles with
 * workers when the level loads. The workers are created in the game's own Awake, so waiting for
 * LevelLoaded keeps the pairing independent of which object wakes first.
 */
#include "game/minigames/whack_a_slacker/WhackASlackerGameView.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/progression/LevelMessages.h"

void WhackASlackerGameView::Describe(Engine::Fields<WhackASlackerGameView>& f) {
    f("timeFillImage", &WhackASlackerGameView::timeFillImage)("slackerViews",
                                                              &WhackASlackerGameView::slackerViews);
}

void WhackASlackerGameView::Awake() {
    AutoBind();
    target->OnTimerChanged.Add(this, [this](float timerRatio) { SetTimerRatio(timerRatio); });
    subscriptions_.Subscribe<LevelLoaded>([this](LevelLoaded&) { InitSlackers(); });
}

void WhackASlackerGameView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void WhackASlackerGameView::SetTimerRatio(float timerRatio) {
    if (timeFillImage) timeFillImage->fillAmount = timerRatio;
}

void WhackASlackerGameView::InitSlackers() {
    WhackASlackerGame* game = target.get();
    if (!game) return;
    for (std::int32_t i = 0; i < game->NumSlackers(); ++i) {
        auto index = static_cast<std::size_t>(i);
        // The size test must come first to keep the index in range. With five views for six
        // workers, views 0 to 4 are already bound when index 5 throws; views beyond the last
        // worker stay unbound.
        if (index >= slackerViews.size() || !slackerViews[index])
            throw Engine::MissingObjectError(ToString() + " has no slacker view " + std::to_string(i) +
                                             " of " + std::to_string(game->NumSlackers()));
        slackerViews[index]->SetSlacker(game->GetSlacker(i));
    }
}
