/*
 * Drives the animators from the model and delays the report of the outcome. Sync feeds the swing
 * to the slingshot, then on a decided outcome fires the triggers and starts waitTask, whose end
 * calls the model's Finish.
 */
#include "game/minigames/slingshot/SlingshotView.h"

#include <cmath>

#include "game/core/AuthoringError.h"

void SlingshotView::Describe(Engine::Fields<SlingshotView>& f) {
    f("slingAnimator", &SlingshotView::slingAnimator)("charAnimator", &SlingshotView::charAnimator)(
        "winLoseDelay", &SlingshotView::winLoseDelay);
}

void SlingshotView::Awake() {
    // A wait that never ends (not a number, or infinite) would leave the level without an outcome.
    if (!std::isfinite(winLoseDelay))
        ThrowAuthoringError(*this, "SlingshotView.winLoseDelay", "must be a finite number of seconds");
    AutoBind();
}

void SlingshotView::OnWaitFinished() {
    if (SlingshotGame* game = target.get()) game->Finish();
}

void SlingshotView::Sync(SlingshotGame* game) {
    if (!game) return;
    // Set before the undecided check, so the blend also receives the position at which the marker
    // froze.
    if (slingAnimator) slingAnimator->SetFloat(aimHash, game->SwingPosition());
    if (game->Outcome() == SlingshotGame::Outcomes::Undecided) return;
    const int trigger = game->Outcome() == SlingshotGame::Outcomes::Won ? winHash : loseHash;
    if (slingAnimator) slingAnimator->SetTrigger(trigger);
    if (charAnimator) charAnimator->SetTrigger(trigger);
    waitTask.Run();
}
