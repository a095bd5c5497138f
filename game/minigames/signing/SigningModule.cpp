/*
 * Registers the signing component after the modules it builds on: paper, progression and its
 * screens, timing and animation.
 */
#include "game/minigames/signing/SigningModule.h"

#include "engine/anim/AnimModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/minigames/paper/PaperModule.h"
#include "game/minigames/signing/SigningPapersGameView.h"
#include "game/progression/ProgressionModule.h"
#include "game/progression/screens/ProgressionScreensModule.h"
#include "game/timing/TimingModule.h"

void RegisterSigningModule() {
    RegisterPaperModule();
    RegisterProgressionModule();
    RegisterProgressionScreensModule();
    RegisterTimingModule();
    Engine::RegisterAnimModule();
    // The lookup keeps a repeated call from registering the type twice.
    if (!Engine::TypeRegistry::Get().Find<SigningPapersGameView>())
        Engine::TypeRegistry::RegisterComponent<SigningPapersGameView>("SigningPapersGameView");
}
