// SlingshotAimView: the flat aiming bar. The slider's value is the swing marker; the window is a
// rect whose horizontal anchors (fractions of its parent's width, the bar) span the window. The
// bar goes once the shot is taken.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Slider.h"
#include "game/core/View.h"
#include "game/minigames/slingshot/SlingshotGame.h"

class SlingshotAimView : public View<SlingshotGame> {
  public:
    Engine::Ref<Engine::UI::Slider> slider;
    Engine::Ref<Engine::RectTransform> window;

    static void Describe(Engine::Fields<SlingshotAimView>& f);

    void Sync(SlingshotGame* game) override;
    void Awake() override;
};
