/*
 * Sets the icon once on waking and rewrites the amount at each Sync.
 */
#include "game/economy/CurrencyRewardView.h"

#include <string>

void CurrencyRewardView::Describe(Engine::Fields<CurrencyRewardView>& f) {
    f("currency", &CurrencyRewardView::currency)("text", &CurrencyRewardView::text)(
        "icon", &CurrencyRewardView::icon);
}

void CurrencyRewardView::Awake() {
    AutoBind();
    if (icon && currency) icon->sprite = currency->Icon();
}

void CurrencyRewardView::Sync(CurrencyRewardSystem* system) {
    // The plus sign is fixed text, so a negative reward would read "+-5".
    if (text && system) text->SetText("+" + std::to_string(system->CurrentReward()));
}
