// CosmeticsQuickBuyView: the main menu's offer of the cheapest item the player does not own yet
// (the earliest in the catalogue among equal prices; affordability plays no part in the choice).
// It is hidden from creation until the save data is announced, then shown with the item's picture
// and price, its button usable only if the item was affordable then. Pressing it switches the menu
// to that item's shop, waits `switchDelay` seconds and buys and wears the item; presses during a
// running switch start nothing. Once the item is owned the offer hides for the rest of the scene's
// life; a new offer is chosen only at the next announcement of the save data.
//
// Created after the wallet and cosmetics systems (it lives in the main menu), so it hears the save
// data's announcement after they have loaded.
#pragma once

#include <memory>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"
#include "game/economy/CosmeticsItem.h"
#include "game/economy/CosmeticsSystem.h"
#include "game/timing/EngineTasks.h"

class SaveGameLoaded;

class CosmeticsQuickBuyView : public View<CosmeticsSystem> {
  public:
    // Raised when the offer's button is pressed.
    Engine::Event<> OnClick;
    Engine::Ref<Engine::UI::Image> image;
    Engine::Ref<Engine::UI::Text> costText;
    Engine::Ref<Engine::UI::Button> buyButton;
    Engine::Ref<Engine::GameObject> disabledIndicator;
    Engine::Ref<Engine::GameObject> affordableIndicator;
    Engine::Color textColorEnabled = Engine::Color::FromHex("#2E2A3A");
    Engine::Color textColorDisabled = Engine::Color::FromHex("#B9B3C2");
    // Seconds of scaled time between the shop switch and the purchase.
    float switchDelay = 0.5f;

    static void Describe(Engine::Fields<CosmeticsQuickBuyView>& f);

    // Whether the offered item is affordable now; false while nothing is offered.
    bool CanAffort() const;
    // The offered item; none while nothing is offered.
    const std::shared_ptr<CosmeticsItem>& Item() const { return item; }

    void Awake() override;
    void OnDestroy() override;
    void Sync(CosmeticsSystem* system) override;
    void OnButtonClick();

  private:
    void ReceiveSaveGameLoaded(SaveGameLoaded& message);
    Engine::Routine SwitchToShop();

    std::shared_ptr<CosmeticsItem> item;
    Orv::Tasks::Task<> switchTask{this, [this] { return SwitchToShop(); }, Orv::Tasks::Task<>::Ignore};
    BusSubscriptions subscriptions_;
};
