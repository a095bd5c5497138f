// UiScale: the game's floor under the interface's scale, for every canvas of every scene. The
// smallest button is authored 112 reference pixels on its short side and a thumb needs 96 screen
// pixels (the art direction), so the canvases never scale below 96 / 112; on a wide landscape
// window the interface keeps that size instead of shrinking with the window's height.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"

class UiScale : public Engine::Component {
  public:
    // Screen pixels per reference pixel at the least; 0 or more.
    float minScaleFactor = 0.86f;

    static void Describe(Engine::Fields<UiScale>& f);

    void Awake() override;
};
