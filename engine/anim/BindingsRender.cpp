// The rendering properties that clips animate and that are not fields: a mesh renderer's material
// colours and floats, by property name ("material._Color0.a", "material._Level"). Animating a
// material property gives the renderer its own material instance, so renderers that share the
// material are not changed with it.
#include "engine/anim/AnimationBindings.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

void RegisterRenderAnimationBindings() {
    using B = AnimationBindings;
    B::RegisterNamedColor<MeshRenderer>(
        "MeshRenderer", "material",
        [](MeshRenderer& r, const std::string& name) { return r.material()->GetColor(name); },
        [](MeshRenderer& r, const std::string& name, const Color& c) { r.material()->SetColor(name, c); });
    B::RegisterNamedFloat<MeshRenderer>(
        "MeshRenderer", "material",
        [](MeshRenderer& r, const std::string& name) { return r.material()->GetFloat(name); },
        [](MeshRenderer& r, const std::string& name, float v) { r.material()->SetFloat(name, v); });
}

}  // namespace Engine
