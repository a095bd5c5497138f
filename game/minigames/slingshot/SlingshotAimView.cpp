/*
 * Copies the swing marker and the window's span from the model into the UI on each Sync, and hides
 * the bar once the outcome is decided.
 */
#include "game/minigames/slingshot/SlingshotAimView.h"

void SlingshotAimView::Describe(Engine::Fields<SlingshotAimView>& f) {
    f("slider", &SlingshotAimView::slider)("window", &SlingshotAimView::window);
}

void SlingshotAimView::Awake() {
    AutoBind();
}

void SlingshotAimView::Sync(SlingshotGame* game) {
    if (!game) return;
    // The marker is the model's, not the player's: no value-changed listeners are told.
    if (slider) slider->SetValueWithoutNotify(game->SwingPosition());
    if (window) {
        const float half = game->WindowSize() * 0.5f;
        // A window of size 0.5 centred at 0.5 gets x anchors 0.25 and 0.75; the y anchors keep
        // their values.
        window->anchorMin = {game->WindowPosition() - half, window->anchorMin.y};
        window->anchorMax = {game->WindowPosition() + half, window->anchorMax.y};
    }
    if (game->Outcome() != SlingshotGame::Outcomes::Undecided) Show(false);
}
