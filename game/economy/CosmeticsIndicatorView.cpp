/*
 * Waits for the save-loaded message before binding, then recomputes the badge from the whole item
 * list on each Sync and hands the result to the animator.
 */
#include "game/economy/CosmeticsIndicatorView.h"

#include "game/progression/SaveGameLoaded.h"

void CosmeticsIndicatorView::Describe(Engine::Fields<CosmeticsIndicatorView>& f) {
    f("animator", &CosmeticsIndicatorView::animator)("category", &CosmeticsIndicatorView::category);
}

void CosmeticsIndicatorView::Awake() {
    subscriptions_.Subscribe<SaveGameLoaded>([this](SaveGameLoaded&) { Bind(&CosmeticsSystem::Instance()); });
}

void CosmeticsIndicatorView::OnDestroy() {
    // The handler captures this, so it must not outlive the component.
    subscriptions_.UnsubscribeAll();
}

bool CosmeticsIndicatorView::CountsAsAvailable(const CosmeticsSystem& system,
                                               const CosmeticsItem& item) const {
    // All three must hold: an owned item, or one beyond the balance, does not light the badge.
    return item.Category() == category && !system.IsUnlocked(&item) && system.CanAfford(&item);
}

void CosmeticsIndicatorView::Sync(CosmeticsSystem* system) {
    if (!system || !animator) return;
    bool available = false;
    // One match is enough: once available is true, the remaining items are no longer checked.
    for (const auto& item : system->Items()) available = available || CountsAsAvailable(*system, *item);
    animator->SetBool(ShowHash, available);
}
