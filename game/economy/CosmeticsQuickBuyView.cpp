/*
 * Chooses one offer each time the save data is announced, fills the widgets from it once, and
 * forgets it when it becomes owned. A press raises OnClick and runs the SwitchToShop routine,
 * which moves the menu, waits and then asks the cosmetics system to buy and wear the item. `item`
 * is the shared state: while it is empty, CanAffort is false and a started routine ends at once.
 */
#include "game/economy/CosmeticsQuickBuyView.h"

#include <algorithm>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/routines/RoutineMemory.h"
#include "game/economy/PriceText.h"
#include "game/progression/SaveGameLoaded.h"
#include "game/shell/MainUIPrototype.h"
#include "libs/Orv.CustomYields/Wait.h"

void CosmeticsQuickBuyView::Describe(Engine::Fields<CosmeticsQuickBuyView>& f) {
    f("image", &CosmeticsQuickBuyView::image)("costText", &CosmeticsQuickBuyView::costText)(
        "buyButton", &CosmeticsQuickBuyView::buyButton)("disabledIndicator",
                                                        &CosmeticsQuickBuyView::disabledIndicator)(
        "affordableIndicator", &CosmeticsQuickBuyView::affordableIndicator)(
        "textColorEnabled", &CosmeticsQuickBuyView::textColorEnabled)(
        "textColorDisabled", &CosmeticsQuickBuyView::textColorDisabled)("switchDelay",
                                                                        &CosmeticsQuickBuyView::switchDelay);
}

void CosmeticsQuickBuyView::Awake() {
    AutoBind();
    if (buyButton) buyButton->onClick.AddListener(this, [this] { OnButtonClick(); });
    subscriptions_.Subscribe<SaveGameLoaded>(
        [this](SaveGameLoaded& message) { ReceiveSaveGameLoaded(message); });
    Hide();
}

void CosmeticsQuickBuyView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

bool CosmeticsQuickBuyView::CanAffort() const {
    return item && target && target->CanAfford(item.get());
}

void CosmeticsQuickBuyView::ReceiveSaveGameLoaded(SaveGameLoaded&) {
    CosmeticsSystem& system = CosmeticsSystem::Instance();
    std::vector<std::shared_ptr<CosmeticsItem>> unowned;
    for (const auto& candidate : system.Items())
        if (!system.IsUnlocked(candidate.get())) unowned.push_back(candidate);
    // With nothing left to offer, the view stays as it was, which after Awake is hidden.
    if (unowned.empty()) return;
    // Stable, so equal prices keep catalogue order: costs 300, 100, 100 offer the second item.
    std::stable_sort(unowned.begin(), unowned.end(),
                     [](const auto& a, const auto& b) { return a->Cost() < b->Cost(); });
    item = unowned.front();

    if (image) image->sprite = item->Sprite();
    if (costText) costText->SetText(PriceText(system.Currency().get(), item->Cost()));
    const bool affordable = system.CanAfford(item.get());
    // The item comes from the unowned list, so only a cost of exactly 0 can make this true, which
    // hides the price.
    const bool owned = system.IsUnlocked(item.get()) || item->Cost() == 0;
    if (disabledIndicator) disabledIndicator->SetActive(!affordable);
    if (affordableIndicator) affordableIndicator->SetActive(affordable);
    if (buyButton) buyButton->SetInteractable(affordable);
    if (costText) {
        costText->color = affordable ? textColorEnabled : textColorDisabled;
        costText->gameObject()->SetActive(!owned);
    }
    Show();
}

// A purchase announces ownership before the item is worn, so the offer can be cleared here while
// TryEquip is still running.
void CosmeticsQuickBuyView::Sync(CosmeticsSystem* system) {
    if (item && system && system->IsUnlocked(item.get())) {
        item = nullptr;
        Hide();
    }
}

void CosmeticsQuickBuyView::OnButtonClick() {
    // Raised before the task is asked to run, so listeners also hear presses that arrive during a
    // running switch.
    OnClick.Invoke();
    switchTask.Run();
}

Engine::Routine CosmeticsQuickBuyView::SwitchToShop() {
    // Held for the whole routine: the offer forgets its item as soon as the purchase succeeds.
    std::shared_ptr<CosmeticsItem> offered = item;
    if (!offered) co_return;
    // Without a main menu (a press while it unloads) there is no shop to show; the purchase still
    // follows, as it does for a category no shop is named after.
    if (auto* menu = Engine::FindFirstObjectByType<MainUIPrototype>(); menu && offered->Category()) {
        const std::string name = offered->Category()->Name();
        // Matched by text: a renamed category no longer switches the menu, but its item is still
        // bought.
        if (name == "Rings")
            menu->ShowRingShop();
        else if (name == "Suits")
            menu->ShowSuitShop();
        else if (name == "Watches")
            menu->ShowWatchShop();
    }
    co_yield Engine::MakeRoutineShared<Orv::CustomYields::Wait>(switchDelay);
    // TryEquip decides afresh after the wait; if the wallet refuses the cost by then, nothing is
    // bought or worn.
    if (target) target->TryEquip(offered);
}
