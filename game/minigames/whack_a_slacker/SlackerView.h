// SlackerView: one authored cubicle showing one Slacker: the cubicle's and the character's
// animators follow whether the worker dozes, and the sleep bar's shader level fills from 22 % of
// the sleep amount to full sleep, so a short doze does not show yet. The cubicle's collider is what
// a tap hits (WhackASlackerInputView).
#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/View.h"
#include "game/minigames/whack_a_slacker/Slacker.h"

class SlackerView : public View<Slacker> {
  public:
    static constexpr int isSleepinghash = Engine::Animator::StringToHash("isSleeping");
    // The sleep amount at which the bar starts to fill.
    static constexpr float sleepBarStart = 0.22f;

    Engine::Ref<Engine::Animator> cubicleAnimator;
    Engine::Ref<Engine::Animator> characterAnimator;
    // Draws the sleep bar; its material has the float property "_Level".
    Engine::Ref<Engine::Renderer> renderer;
    // Kept for authored scenes, which set it; the bar's start is the fixed sleepBarStart.
    float sleepBarOffset = 0.22f;

    static void Describe(Engine::Fields<SlackerView>& f);

    // Binds the view to the worker: it syncs now and at every change of the worker.
    void SetSlacker(Slacker* slacker);
    // Wakes the bound worker, if any; for content that wires a click to it.
    void Click();
    // The bound worker, if any.
    Slacker* Target() const { return target.get(); }

    void Sync(Slacker* slacker) override;
};
