/*
 * Turns a won level into a wallet payment, using the wallet whose currency matches its own. The
 * wallet is paid before the message and the view update go out, so receivers of either find the
 * balance already raised.
 */
#include "game/economy/CurrencyRewardSystem.h"

#include <string>

#include "engine/core/Log.h"
#include "game/core/EventBus.h"
#include "game/economy/CurrencyRewarded.h"
#include "game/economy/Saturating.h"
#include "game/economy/WalletWasLoaded.h"
#include "game/progression/LevelMessages.h"

void CurrencyRewardSystem::Describe(Engine::Fields<CurrencyRewardSystem>& f) {
    f("currency", &CurrencyRewardSystem::currency)("firstReward", &CurrencyRewardSystem::firstReward)(
        "additionalReward", &CurrencyRewardSystem::additionalReward);
}

void CurrencyRewardSystem::Awake() {
    Subscribe<LevelComplete>([this](LevelComplete& message) { GiveReward(message.stage); });
    Subscribe<WalletWasLoaded>([this](WalletWasLoaded& message) { wallet = message.Wallet(); },
                               [this](WalletWasLoaded& message) { return message.Currency() == currency; });
}

std::int32_t CurrencyRewardSystem::RewardFor(std::int32_t stage) const {
    // Both steps saturate, so a very high stage cannot wrap into a negative reward. With the
    // defaults, stage 3 pays 30 + 3 * 5 = 45.
    return Saturating::Add(firstReward, Saturating::Multiply(stage, additionalReward));
}

void CurrencyRewardSystem::GiveReward(std::int32_t stage) {
    if (!wallet) {
        Engine::Log::Info("CurrencyRewardSystem: the wallet of " +
                          (currency ? currency->ToString() : "no currency") +
                          " is not known yet; the win of stage " + std::to_string(stage) + " pays nothing");
        // Leaves currentReward_ alone, so views keep showing the last reward really paid.
        return;
    }
    currentReward_ = RewardFor(stage);
    wallet->Add(currentReward_);
    EventBus::Send(std::make_shared<CurrencyRewarded>(currentReward_, currency));
    OnChanged.Invoke();
}
