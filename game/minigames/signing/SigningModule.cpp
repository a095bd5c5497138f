#include "game/minigames/signing/SigningModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/minigames/paper/PaperModule.h"
#include "game/minigames/signing/SigningPapersGameView.h"

void RegisterSigningModule() {
    RegisterPaperModule();
    if (!Engine::TypeRegistry::Get().Find<SigningPapersGameView>())
        Engine::TypeRegistry::RegisterComponent<SigningPapersGameView>("SigningPapersGameView");
}

// until the app's module list calls it
[[maybe_unused]] static const bool signingModuleRegistered = (RegisterSigningModule(), true);
