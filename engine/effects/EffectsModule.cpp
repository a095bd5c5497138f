/*
 * Makes the line, particle and glass components known to the type registry by name, after
 * registering the animation, render, physics and audio modules, so that one call sets up the
 * effects together with those four modules.
 */
#include "engine/effects/EffectsModule.h"

#include "engine/anim/AnimModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/effects/LineRenderer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/RenderModule.h"

namespace Engine {

void RegisterEffectsModule() {
    RegisterAnimModule();
    RegisterRenderModule();
    RegisterPhysicsModule();
    RegisterAudioModule();
    TypeRegistry::RegisterComponent<LineRenderer>("LineRenderer");
    TypeRegistry::RegisterComponent<ParticleSystem>("ParticleSystem");
    TypeRegistry::RegisterComponent<ShatterableGlass>("ShatterableGlass");
}

}  // namespace Engine
