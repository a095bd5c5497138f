// Light: the scene's directional light (shining along its object's forward) and the ambient
// light that fills the shadowed sides. Scenes without one get a warm light from the upper left.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"

namespace Engine {

class Light : public Component {
  public:
    Color color = Color::FromHex("#FFF1DE");
    float intensity = 0.55f;
    Color ambientColor = Color::FromHex("#A39DB0");

    static void Describe(Fields<Light>& f);

    // World direction the light travels in.
    Vector3 direction() const;
    // The first active and enabled light, or null.
    static Light* Find();
    // The light a scene without a Light component gets.
    static Vector3 DefaultDirection();
};

}  // namespace Engine
