// CurrencyRewardSystem: pays for every won level. On LevelComplete it computes the reward of the
// stage just won (firstReward + stage * additionalReward, saturating at the int range), adds it to
// the wallet of its currency (which saves the balances), announces CurrencyRewarded and notifies
// its views. All of that happens inside the delivery of LevelComplete, so the balance on disk
// already holds the reward when the level flow goes on to raise the stage and save again.
//
// The wallet is learned from WalletWasLoaded; a win that arrives before it pays nothing and says
// so in one log line. Lives in the core scene and subscribes before the save data is announced.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"
#include "game/core/IViewable.h"
#include "game/economy/Currency.h"
#include "game/economy/Wallet.h"

class CurrencyRewardSystem : public BusSubscriber, public IViewable {
  public:
    std::shared_ptr<::Currency> currency;
    // The reward for stage 0, and its increase per stage.
    std::int32_t firstReward = 30;
    std::int32_t additionalReward = 5;

    static void Describe(Engine::Fields<CurrencyRewardSystem>& f);

    const std::shared_ptr<::Currency>& Currency() const { return currency; }
    // The last reward paid; 0 until the first.
    std::int32_t CurrentReward() const { return currentReward_; }
    // What winning `stage` pays.
    std::int32_t RewardFor(std::int32_t stage) const;

    void Awake() override;

  private:
    void GiveReward(std::int32_t stage);

    std::int32_t currentReward_ = 0;
    std::shared_ptr<::Wallet> wallet;
};
