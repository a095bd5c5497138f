// CosmeticsItemView: one shop entry — the item's picture, its price, the button that buys and wears
// it, a mark while it is neither owned nor affordable (the disabled look) and a mark while it is
// worn. It re-renders on every change of the cosmetics system; balance changes alone reach it
// through that system's notifications (a purchase raises them).
//
// An entry without item stays unbound and inert. Entries ask about ownership when they bind, so
// they are created after the save data is loaded (shop panels wake when first opened).
#pragma once

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/View.h"
#include "game/economy/CosmeticsItem.h"
#include "game/economy/CosmeticsSystem.h"

class CosmeticsItemView : public View<CosmeticsSystem> {
  public:
    std::shared_ptr<CosmeticsItem> item;
    Engine::Ref<Engine::UI::Image> image;
    Engine::Ref<Engine::UI::Text> costText;
    Engine::Ref<Engine::UI::Button> buyButton;
    Engine::Ref<Engine::GameObject> disabledIndicator;
    Engine::Ref<Engine::GameObject> equippedIndicator;
    Engine::Color textColorEnabled = Engine::Color::FromHex("#2E2A3A");
    Engine::Color textColorDisabled = Engine::Color::FromHex("#B9B3C2");

    static void Describe(Engine::Fields<CosmeticsItemView>& f);

    void Awake() override;
    void Sync(CosmeticsSystem* system) override;
    // Buys (if need be) and wears the item; the answer is not needed, the re-render shows it.
    void BuyItem();
};
