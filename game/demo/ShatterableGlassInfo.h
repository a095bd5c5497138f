// ShatterableGlassInfo: what a shot tells the pane it hit — the world point and the shot's
// direction — sent with the named message "Shatter3D". The demo module teaches the engine's glass
// to read it (DemoModule.cpp).
#pragma once

#include "engine/core/Math.h"

class ShatterableGlassInfo {
  public:
    ShatterableGlassInfo(Engine::Vector3 hitPoint, Engine::Vector3 hitDirrection)
        : HitPoint(hitPoint), HitDirrection(hitDirrection) {}

    Engine::Vector3 HitPoint;
    Engine::Vector3 HitDirrection;
};
