// Ray: a half-line in world space, as cast from a camera through a screen point.
#pragma once

#include "engine/core/Math.h"

namespace Engine {

struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, -1};  // unit length

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Engine
