// SlingshotWindowView: places the window in the 3-D office. The window's frame (`windowScale`)
// is stretched to the window's width and its two side walls are moved to its edges, so the wall
// has an opening exactly as wide as the window; `windowPos` is moved between `windowMin` and
// `windowMax`. The scene is mirrored against the bar: bar position 0 puts the window at
// `windowMax`, 1 at `windowMin` (content places the two so that the scene and the bar agree on
// screen). Until the window is drawn it stands at `windowMax`.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Fields.h"
#include "game/core/View.h"
#include "game/minigames/slingshot/SlingshotGame.h"

class SlingshotWindowView : public View<SlingshotGame> {
  public:
    Engine::Ref<Engine::Transform> windowMin;
    Engine::Ref<Engine::Transform> windowMax;
    Engine::Ref<Engine::Transform> windowScale;
    Engine::Ref<Engine::Transform> windowPos;
    Engine::Ref<Engine::Transform> wallLeft;
    Engine::Ref<Engine::Transform> wallRight;

    static void Describe(Engine::Fields<SlingshotWindowView>& f);

    // The frame's width (local x scale) and the side walls at -lerp/2 and +lerp/2.
    void SetSizeLerp(float lerp);
    // The window's place from windowMin (0) to windowMax (1), clamped.
    void SetPositionLerp(float lerp);

    void Sync(SlingshotGame* game) override;
    void Awake() override;
};
