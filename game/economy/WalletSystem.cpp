/*
 * Turns the saved balance array into live wallets, and wallet changes back into a saved array.
 * Awake checks the authored list and subscribes; SaveGameLoaded then drives LoadBalance, which
 * fills the map and announces wallet by wallet. From there each OnChanged leads to SaveWallets,
 * which rebuilds the array from the map.
 */
#include "game/economy/WalletSystem.h"

#include <string>

#include "engine/core/Log.h"
#include "game/core/EventBus.h"
#include "game/economy/AuthoredLists.h"
#include "game/economy/WalletWasLoaded.h"
#include "game/progression/SaveGameLoaded.h"
#include "game/progression/SaveGameSystem.h"

void WalletSystem::Describe(Engine::Fields<WalletSystem>& f) {
    f("currencies", &WalletSystem::currencies);
}

void WalletSystem::Awake() {
    AuthoredLists::CheckListedOnce(*this, "WalletSystem.currencies", "currency", currencies);
    Subscribe<SaveGameLoaded>([this](SaveGameLoaded& message) { LoadBalance(message); });
}

void WalletSystem::LoadBalance(SaveGameLoaded& message) {
    static const std::vector<std::int32_t> none;
    const std::vector<std::int32_t>& saved = message.saveGameData ? message.saveGameData->currencies : none;
    if (saved.size() > currencies.size())
        // Never silently: the extra balances stay in the file until the next change of a balance.
        Engine::Log::Info("Save data holds " + std::to_string(saved.size()) + " balances for " +
                          std::to_string(currencies.size()) +
                          " currencies; the extra ones are dropped at the next change of a balance");
    for (std::size_t i = 0; i < currencies.size(); ++i) {
        const std::int32_t balance = i < saved.size() ? saved[i] : 0;
        auto wallet = std::make_shared<Wallet>(balance);
        wallet->OnChanged.Add(this, [this] { SaveWallets(); });
        // The map entry must exist before the send: a receiver may change the wallet at once, and
        // SaveWallets would otherwise miss the new balance and keep the old slot.
        wallets[currencies[i]] = wallet;
        EventBus::Send(std::make_shared<WalletWasLoaded>(currencies[i], wallet));
    }
}

void WalletSystem::SaveWallets() {
    SaveFileData& data = SaveGameSystem::Data();
    // With three currencies and only the first wallet made, the result is its live balance
    // followed by saved slots 1 and 2, or 0 where the saved array is shorter.
    std::vector<std::int32_t> balances(currencies.size(), 0);
    for (std::size_t i = 0; i < currencies.size(); ++i) {
        if (auto it = wallets.find(currencies[i]); it != wallets.end())
            balances[i] = it->second->Balance();
        else if (i < data.currencies.size())
            // A wallet changed while the later ones were still being announced: keep their saved
            // balances rather than write zeros over them.
            balances[i] = data.currencies[i];
    }
    data.currencies = std::move(balances);
    SaveGameSystem::Save();
}
