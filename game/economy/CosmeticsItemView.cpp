/*
 * Binds to the cosmetics system on waking, which renders the entry at once. A click only asks the
 * system to equip the item; the new look arrives through Sync when the system reports a change.
 */
#include "game/economy/CosmeticsItemView.h"

#include "game/economy/PriceText.h"

void CosmeticsItemView::Describe(Engine::Fields<CosmeticsItemView>& f) {
    f("item", &CosmeticsItemView::item)("image", &CosmeticsItemView::image)(
        "costText", &CosmeticsItemView::costText)("buyButton", &CosmeticsItemView::buyButton)(
        "disabledIndicator", &CosmeticsItemView::disabledIndicator)("equippedIndicator",
                                                                    &CosmeticsItemView::equippedIndicator)(
        "textColorEnabled", &CosmeticsItemView::textColorEnabled)("textColorDisabled",
                                                                  &CosmeticsItemView::textColorDisabled);
}

void CosmeticsItemView::Awake() {
    // Returns before binding and before listening to the button, so BuyItem is not reached from a
    // click without an item.
    if (!item) return;
    AutoBind();
    if (buyButton) buyButton->onClick.AddListener(this, [this] { BuyItem(); });
}

void CosmeticsItemView::BuyItem() {
    CosmeticsSystem::Instance().TryEquip(item);
}

void CosmeticsItemView::Sync(CosmeticsSystem* system) {
    if (!system || !item) return;
    if (image) image->sprite = item->Sprite();
    if (costText) costText->SetText(PriceText(system->Currency().get(), item->Cost()));
    const bool worn = system->IsEquipped(item.get());
    const bool owned = system->IsUnlocked(item.get()) || item->Cost() == 0;
    // An unowned item costing 60 that the balance cannot cover is not usable: the disabled mark
    // shows, the button is locked and the price takes the disabled colour. Once affordable, all
    // three flip while the price stays visible.
    const bool usable = owned || system->CanAfford(item.get());
    if (disabledIndicator) disabledIndicator->SetActive(!usable);
    if (buyButton) buyButton->SetInteractable(usable);
    if (costText) {
        costText->color = usable ? textColorEnabled : textColorDisabled;
        // The price is hidden by ownership alone, so an item too dear to buy still shows its cost.
        costText->gameObject()->SetActive(!owned);
    }
    if (equippedIndicator) equippedIndicator->SetActive(worn);
}
