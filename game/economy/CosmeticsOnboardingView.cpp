/*
 * Turns the quick-buy view's show, click and hide events into a hint, with a flag in the save data
 * deciding whether it may still appear.
 */
#include "game/economy/CosmeticsOnboardingView.h"

#include "game/progression/SaveGameSystem.h"

void CosmeticsOnboardingView::Describe(Engine::Fields<CosmeticsOnboardingView>& f) {
    f("itemView", &CosmeticsOnboardingView::itemView);
}

void CosmeticsOnboardingView::Awake() {
    if (itemView) {
        itemView->OnShow.Add(this, [this] { CheckForOnboarding(); });
        itemView->OnClick.Add(this, [this] { Hide(); });
    }
    Hide();
}

void CosmeticsOnboardingView::CheckForOnboarding() {
    SaveFileData& data = SaveGameSystem::Data();
    if (data.cosmeticsOnboardingShown || !itemView || !itemView->CanAffort()) return;
    Show();
    data.cosmeticsOnboardingShown = true;
    SaveGameSystem::Save();
    // Guards against a second hide listener if other save data lets this path run again.
    if (!hideOnOfferHidden_) {
        hideOnOfferHidden_ = true;
        itemView->OnHide.Add(this, [this] { Hide(); });
    }
}
