/*
 * Finds the first usable light in the current world, and supplies a fixed unit direction to stand
 * in when there is none.
 */
#include "engine/render/Light.h"

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

void Light::Describe(Fields<Light>& f) {
    f("color", &Light::color);
    f("intensity", &Light::intensity);
    f("ambientColor", &Light::ambientColor);
}

Vector3 Light::direction() const {
    return transform()->forward();
}

Light* Light::Find() {
    // Comes before Runtime::Current(), so a call made with no runtime returns null.
    if (!Runtime::TryCurrent()) return nullptr;
    for (Light* l : Runtime::Current().Enabled<Light>())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

Vector3 Light::DefaultDirection() {
    return glm::normalize(Vector3(0.45f, -0.8f, -0.4f));
}

}  // namespace Engine
