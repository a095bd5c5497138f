/*
 * Pushes the bound worker's sleep amount into two animators and a shader value each time Sync
 * runs. Click touches none of these itself: it wakes the worker, whose change then comes back
 * through Sync.
 */
#include "game/minigames/whack_a_slacker/SlackerView.h"

#include "engine/core/Math.h"
#include "engine/reflect/TypeRegistry.h"

void SlackerView::Describe(Engine::Fields<SlackerView>& f) {
    f("cubicleAnimator", &SlackerView::cubicleAnimator)("characterAnimator", &SlackerView::characterAnimator)(
        "renderer", &SlackerView::renderer)("sleepBarOffset", &SlackerView::sleepBarOffset);
}

void SlackerView::SetSlacker(Slacker* slacker) {
    Bind(slacker);
}

void SlackerView::Click() {
    if (Slacker* slacker = target.get()) slacker->Wake();
}

void SlackerView::Sync(Slacker* slacker) {
    if (!slacker) return;
    bool sleeping = slacker->SleepAmount() > 0;
    if (cubicleAnimator) cubicleAnimator->SetBool(isSleepinghash, sleeping);
    if (characterAnimator) characterAnimator->SetBool(isSleepinghash, sleeping);
    // Rescales the part above the start to 0 to 1: an amount of 0.61 is (0.61 - 0.22) / 0.78, a
    // level of 0.5.
    if (renderer)
        renderer->material()->SetFloat("_Level",
                                       Engine::InverseLerp(sleepBarStart, 1.0f, slacker->SleepAmount()));
}
