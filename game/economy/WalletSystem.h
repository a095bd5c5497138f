// WalletSystem: keeps one wallet per authored currency. When the save data is announced it makes
// the wallets from the saved balances (a missing balance is 0), announces each one with
// WalletWasLoaded in authored order, and from then on writes every balance back into the save data
// and saves the file whenever any wallet changes.
//
// The position of a currency in `currencies` is its slot in SaveFileData::currencies: the saved
// array is rewritten at full authored length on every change (a longer one loses its extra
// entries then, a shorter one is completed). A currency listed twice, or an empty entry, is a
// content error at creation.
//
// Lives in the core scene and must subscribe before SaveGameSystem announces the record, as must
// everyone who wants a wallet.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"
#include "game/economy/Currency.h"
#include "game/economy/Wallet.h"

class SaveGameLoaded;

class WalletSystem : public BusSubscriber {
  public:
    std::vector<std::shared_ptr<Currency>> currencies;
    // Filled when the save data is announced; empty before.
    std::map<std::shared_ptr<Currency>, std::shared_ptr<Wallet>> wallets;

    static void Describe(Engine::Fields<WalletSystem>& f);

    void Awake() override;

  private:
    void LoadBalance(SaveGameLoaded& message);
    void SaveWallets();
};
