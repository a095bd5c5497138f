// Bounds: an axis-aligned box in world space, given by its centre and its full size.
#pragma once

#include "engine/core/Math.h"

namespace Engine {

struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 size{0, 0, 0};

    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, max - min}; }

    Vector3 extents() const { return size * 0.5f; }  // half the size
    Vector3 min() const { return center - extents(); }
    Vector3 max() const { return center + extents(); }
    // True when `point` lies inside or on the box.
    bool Contains(Vector3 point) const {
        Vector3 lo = min(), hi = max();
        return point.x >= lo.x && point.y >= lo.y && point.z >= lo.z && point.x <= hi.x && point.y <= hi.y &&
               point.z <= hi.z;
    }
    // Grows the box so that it also holds `point`.
    void Encapsulate(Vector3 point) { *this = FromMinMax(glm::min(min(), point), glm::max(max(), point)); }
};

}  // namespace Engine
