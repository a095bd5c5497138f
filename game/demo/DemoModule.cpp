/*
 * Registers the demo's components by name once the engine modules are registered, and teaches the
 * engine's glass to read the demo's own hit message. Repeated calls do nothing.
 */
#include "game/demo/DemoModule.h"

#include "engine/anim/AnimModule.h"
#include "engine/effects/EffectsModule.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/gui/GuiModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UiModule.h"
#include "game/demo/Door.h"
#include "game/demo/Gun.h"
#include "game/demo/Player.h"
#include "game/demo/ShatterableGlassInfo.h"
#include "game/demo/Trigger.h"
#include "game/demo/UseArea.h"

void RegisterDemoModule() {
    static bool registered = false;
    if (registered) return;
    // Set before the registrations run, so a call made from within one of them returns at once
    // instead of recursing.
    registered = true;
    Engine::RegisterEffectsModule();
    Engine::RegisterGuiModule();
    Engine::RegisterAnimModule();
    Engine::RegisterUiModule();
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Player>("Player");
    TypeRegistry::RegisterComponent<Gun>("Gun");
    TypeRegistry::RegisterComponent<Door>("Door");
    TypeRegistry::RegisterComponent<UseArea>("UseArea");
    TypeRegistry::RegisterComponent<Trigger>("Trigger");
    // Converts the game's message into the engine's GlassHit, which keeps the engine free of game
    // types.
    Engine::ShatterableGlass::AcceptHitType<ShatterableGlassInfo>([](const ShatterableGlassInfo& info) {
        return Engine::GlassHit{info.HitPoint, info.HitDirrection};
    });
}
