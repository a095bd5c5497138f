/*
 * Makes the animation components and assets known to the type registry by name, then plugs in the
 * rendering bindings.
 */
#include "engine/anim/AnimModule.h"

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationBindings.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

void RegisterAnimModule() {
    TypeRegistry::RegisterComponent<Animation>("Animation");
    TypeRegistry::RegisterAsset<AnimationClip>("AnimationClip");
    TypeRegistry::RegisterComponent<Animator>("Animator");
    TypeRegistry::RegisterAsset<AnimatorController>("AnimatorController");
    // The static's initializer runs on the first call only, whereas the type registrations above
    // run on each call.
    static const bool plugged = [] {
        RegisterRenderAnimationBindings();
        return true;
    }();
    (void)plugged;
}

}  // namespace Engine
