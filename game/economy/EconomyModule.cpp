#include "game/economy/EconomyModule.h"

#include "engine/reflect/TypeRegistry.h"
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

namespace {

template <class T>
void Component(const char* name) {
    if (!Engine::TypeRegistry::Get().Find<T>()) Engine::TypeRegistry::RegisterComponent<T>(name);
}

template <class T>
void Asset(const char* name) {
    if (!Engine::TypeRegistry::Get().Find<T>()) Engine::TypeRegistry::RegisterAsset<T>(name);
}

}  // namespace

void RegisterEconomyModule() {
    Asset<Currency>("Currency");
    Asset<CosmeticsItemCategory>("CosmeticsItemCategory");
    Asset<CosmeticsItem>("CosmeticsItem");
    Component<WalletSystem>("WalletSystem");
    Component<WalletView>("WalletView");
    Component<CurrencyRewardSystem>("CurrencyRewardSystem");
    Component<CurrencyRewardView>("CurrencyRewardView");
    Component<CosmeticsSystem>("CosmeticsSystem");
    Component<CosmeticsItemView>("CosmeticsItemView");
    Component<CosmeticsQuickBuyView>("CosmeticsQuickBuyView");
    Component<CosmeticsOnboardingView>("CosmeticsOnboardingView");
    Component<CosmeticsIndicatorView>("CosmeticsIndicatorView");
    Component<CosmeticsEquipFeedbackView>("CosmeticsEquipFeedbackView");
    Component<CosmeticsMaterial>("CosmeticsMaterial");
    Component<CosmeticsObject>("CosmeticsObject");
    Component<CosmeticsShopPanel>("CosmeticsShopPanel");
}

// until the app's module list calls it
[[maybe_unused]] static const bool economyModuleRegistered = (RegisterEconomyModule(), true);
