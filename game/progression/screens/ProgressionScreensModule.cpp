/*
 * Registers the components of the progression screens with the type registry, each under a string
 * equal to its class name. The progression, UI and effects modules are registered before them,
 * since these components build on their types: notices and reveals hold UI texts and images, and
 * the win celebration drives particle systems. A new component for these screens needs its own
 * entry here.
 */
#include "game/progression/screens/ProgressionScreensModule.h"

#include "engine/effects/EffectsModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UiModule.h"
#include "game/progression/ProgressionModule.h"
#include "game/progression/screens/GameLostView.h"
#include "game/progression/screens/GameWonView.h"
#include "game/progression/screens/LevelTexts.h"
#include "game/progression/screens/LevelView.h"
#include "game/progression/screens/OnboardingTextView.h"
#include "game/progression/screens/ProgressDotView.h"
#include "game/progression/screens/ProgressView.h"
#include "game/progression/screens/SaveNoticeView.h"
#include "game/progression/screens/ScreenReveal.h"
#include "game/progression/screens/UiConfetti.h"
#include "game/progression/screens/WinCelebration.h"

void RegisterProgressionScreensModule() {
    RegisterProgressionModule();
    Engine::RegisterUiModule();
    Engine::RegisterEffectsModule();
    // ScreenTransition has no entry in this list: its Play is pure virtual, so only a concrete
    // subclass could be created.
    Engine::TypeRegistry::RegisterComponent<GameLostView>("GameLostView");
    Engine::TypeRegistry::RegisterComponent<GameWonView>("GameWonView");
    Engine::TypeRegistry::RegisterComponent<LevelTexts>("LevelTexts");
    Engine::TypeRegistry::RegisterComponent<LevelView>("LevelView");
    Engine::TypeRegistry::RegisterComponent<OnboardingTextView>("OnboardingTextView");
    Engine::TypeRegistry::RegisterComponent<ProgressDotView>("ProgressDotView");
    Engine::TypeRegistry::RegisterComponent<ProgressView>("ProgressView");
    Engine::TypeRegistry::RegisterComponent<SaveNoticeView>("SaveNoticeView");
    Engine::TypeRegistry::RegisterComponent<WinCelebration>("WinCelebration");
    Engine::TypeRegistry::RegisterComponent<UiConfetti>("UiConfetti");
    Engine::TypeRegistry::RegisterComponent<ScreenReveal>("ScreenReveal");
}
