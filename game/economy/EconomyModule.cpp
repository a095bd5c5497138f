/*
 * Makes the economy's assets and components known to the type registry under fixed names, after
 * registering the game and engine modules they build on. A new economy type that authored data
 * should name needs its own line here.
 */
#include "game/economy/EconomyModule.h"

#include "engine/anim/AnimModule.h"
#include "engine/effects/EffectsModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiModule.h"
#include "game/economy/CosmeticsEquipFeedbackView.h"
#include "game/economy/CosmeticsIndicatorView.h"
#include "game/economy/CosmeticsItem.h"
#include "game/economy/CosmeticsItemCategory.h"
#include "game/economy/CosmeticsItemView.h"
#include "game/economy/CosmeticsMaterial.h"
#include "game/economy/CosmeticsObject.h"
#include "game/economy/CosmeticsOnboardingView.h"
#include "game/economy/CosmeticsQuickBuyView.h"
#include "game/economy/CosmeticsShopPanel.h"
#include "game/economy/CosmeticsSystem.h"
#include "game/economy/Currency.h"
#include "game/economy/CurrencyRewardSystem.h"
#include "game/economy/CurrencyRewardView.h"
#include "game/economy/WalletSystem.h"
#include "game/economy/WalletView.h"
#include "game/progression/ProgressionModule.h"
#include "game/shell/ShellModule.h"
#include "game/timing/TimingModule.h"

void RegisterEconomyModule() {
    // The types below use these modules: CosmeticsQuickBuyView alone draws on progression for
    // SaveGameLoaded, on the shell for MainUIPrototype and on timing for its task.
    RegisterProgressionModule();
    RegisterShellModule();
    RegisterTimingModule();
    Engine::RegisterRenderModule();
    Engine::RegisterUiModule();
    Engine::RegisterAnimModule();
    Engine::RegisterEffectsModule();
    // The string is the "type" written in asset files, so it has to stay the same even if the
    // class is renamed.
    Engine::TypeRegistry::RegisterAsset<Currency>("Currency");
    Engine::TypeRegistry::RegisterAsset<CosmeticsItemCategory>("CosmeticsItemCategory");
    Engine::TypeRegistry::RegisterAsset<CosmeticsItem>("CosmeticsItem");
    // Registering subscribes nothing. The systems subscribe in their own Awake, so the order of
    // these lines does not provide the creation order they depend on.
    Engine::TypeRegistry::RegisterComponent<WalletSystem>("WalletSystem");
    Engine::TypeRegistry::RegisterComponent<WalletView>("WalletView");
    Engine::TypeRegistry::RegisterComponent<CurrencyRewardSystem>("CurrencyRewardSystem");
    Engine::TypeRegistry::RegisterComponent<CurrencyRewardView>("CurrencyRewardView");
    Engine::TypeRegistry::RegisterComponent<CosmeticsSystem>("CosmeticsSystem");
    // CosmeticsShopPanel looks for this component on each copy of its template; a copy without it
    // gets no item.
    Engine::TypeRegistry::RegisterComponent<CosmeticsItemView>("CosmeticsItemView");
    Engine::TypeRegistry::RegisterComponent<CosmeticsQuickBuyView>("CosmeticsQuickBuyView");
    Engine::TypeRegistry::RegisterComponent<CosmeticsOnboardingView>("CosmeticsOnboardingView");
    Engine::TypeRegistry::RegisterComponent<CosmeticsIndicatorView>("CosmeticsIndicatorView");
    Engine::TypeRegistry::RegisterComponent<CosmeticsEquipFeedbackView>("CosmeticsEquipFeedbackView");
    Engine::TypeRegistry::RegisterComponent<CosmeticsMaterial>("CosmeticsMaterial");
    Engine::TypeRegistry::RegisterComponent<CosmeticsObject>("CosmeticsObject");
    Engine::TypeRegistry::RegisterComponent<CosmeticsShopPanel>("CosmeticsShopPanel");
}
