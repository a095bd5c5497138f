// WalletView: shows the balance of one currency with the currency's icon (the balance top right
// on the main menu and in the shop panels). It sets the icon at creation and binds to the wallet
// when that currency's wallet is announced; until then, or when none ever is, the label keeps its
// authored text.
#pragma once

#include <memory>

#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"
#include "game/economy/Currency.h"
#include "game/economy/Wallet.h"

class WalletView : public View<Wallet> {
  public:
    std::shared_ptr<Currency> currency;
    Engine::Ref<Engine::UI::Text> text;
    Engine::Ref<Engine::UI::Image> icon;

    static void Describe(Engine::Fields<WalletView>& f);

    void Awake() override;
    void OnDestroy() override;
    // The balance as a whole decimal number, without separators.
    void Sync(Wallet* wallet) override;

  private:
    BusSubscriptions subscriptions_;
    // Keeps the bound wallet alive as long as this view can be told about it.
    std::shared_ptr<Wallet> wallet_;
};
