/*
 * Connects one label and icon to one wallet. Awake sets the icon and subscribes with a filter on
 * the currency; the announcement binds the wallet, and Sync writes its balance as text.
 */
#include "game/economy/WalletView.h"

#include <string>

#include "game/economy/WalletWasLoaded.h"

void WalletView::Describe(Engine::Fields<WalletView>& f) {
    f("currency", &WalletView::currency)("text", &WalletView::text)("icon", &WalletView::icon);
}

void WalletView::Awake() {
    if (icon && currency) icon->sprite = currency->Icon();
    subscriptions_.Subscribe<WalletWasLoaded>(
        [this](WalletWasLoaded& message) {
            // Stored first, because Bind is given only a raw pointer.
            wallet_ = message.Wallet();
            Bind(wallet_.get());
        },
        [this](WalletWasLoaded& message) { return message.Currency() == currency; });
}

void WalletView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void WalletView::Sync(Wallet* wallet) {
    if (text && wallet) text->SetText(std::to_string(wallet->Balance()));
}
