// SafeArea: fits a user-interface rectangle into the part of the screen that notches and rounded
// corners leave free, by setting its anchors to the screen's safe area once, at creation. Later
// changes of the safe area (a rotation) are not followed: the game is portrait only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

class SafeArea : public Engine::Component {
  public:
    // Nothing here is authored: all four are worked out at creation.
    // Its own rectangle, found at creation.
    Engine::Ref<Engine::RectTransform> rectTransform;
    // The safe area in screen pixels (origin bottom-left) as it was at creation.
    Engine::Rect safeArea;
    // The anchors, normalised to the screen.
    Engine::Vector2 minAnchor{0, 0};
    Engine::Vector2 maxAnchor{1, 1};

    void Awake() override;
};
