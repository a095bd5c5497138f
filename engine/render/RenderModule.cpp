/*
 * Registers the render types under the names that content uses for them, and plugs in the PNG
 * loader.
 */
#include "engine/render/RenderModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"

namespace Engine {

void RegisterRenderModule() {
    TypeRegistry::RegisterComponent<Camera>("Camera");
    TypeRegistry::RegisterComponent<Light>("Light");
    TypeRegistry::RegisterAsset<Material>("Material");
    TypeRegistry::RegisterComponent<MeshRenderer>("MeshRenderer");
    TypeRegistry::RegisterAsset<Sprite>("Sprite");
    // A function-local static is initialised once, so repeated calls of this function register the
    // PNG loader a single time.
    static const bool plugged = [] {
        RegisterPngLoader();
        return true;
    }();
    (void)plugged;
}

}  // namespace Engine
