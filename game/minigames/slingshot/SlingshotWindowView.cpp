/*
 * Carries the model's window size and position over to scene transforms on each Sync. Each
 * transform is optional for the size, while placing the window needs windowPos and both ends.
 */
#include "game/minigames/slingshot/SlingshotWindowView.h"

#include <algorithm>

void SlingshotWindowView::Describe(Engine::Fields<SlingshotWindowView>& f) {
    f("windowMin", &SlingshotWindowView::windowMin)("windowMax", &SlingshotWindowView::windowMax)(
        "windowScale", &SlingshotWindowView::windowScale)("windowPos", &SlingshotWindowView::windowPos)(
        "wallLeft", &SlingshotWindowView::wallLeft)("wallRight", &SlingshotWindowView::wallRight);
}

void SlingshotWindowView::Awake() {
    AutoBind();
}

void SlingshotWindowView::Sync(SlingshotGame* game) {
    if (!game) return;
    SetSizeLerp(game->WindowSize());
    // The bar runs the other way from the scene: position 0.25 becomes 0.75 of the way from
    // windowMin to windowMax.
    SetPositionLerp(1 - game->WindowPosition());
}

void SlingshotWindowView::SetSizeLerp(float lerp) {
    // Size 0.5 gives x scale 0.5 and walls at -0.25 and 0.25, so the walls stay 0.5 apart in their
    // parents' units.
    if (windowScale) windowScale->localScale = {lerp, 1, 1};
    if (wallLeft) wallLeft->localPosition = {-0.5f * lerp, 0, 0};
    if (wallRight) wallRight->localPosition = {0.5f * lerp, 0, 0};
}

void SlingshotWindowView::SetPositionLerp(float lerp) {
    if (!windowPos || !windowMin || !windowMax) return;
    lerp = std::clamp(lerp, 0.0f, 1.0f);
    const Engine::Vector3 from = windowMin->position(), to = windowMax->position();
    windowPos->SetPosition(from + (to - from) * lerp);
}
