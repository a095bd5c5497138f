// CosmeticsOnboardingView: the one-time hint beside the quick-buy offer. The first time an offer
// is shown that the player can afford, the hint appears and the save records that it has been
// shown (saved at once), so no later offer shows it again, also after a restart. It hides again
// when the offer is pressed or hidden.
//
// Keep it outside the offer's own object: the offer hides itself at creation.
#pragma once

#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "game/core/View.h"
#include "game/economy/CosmeticsQuickBuyView.h"

class CosmeticsOnboardingView : public View<> {
  public:
    Engine::Ref<CosmeticsQuickBuyView> itemView;

    static void Describe(Engine::Fields<CosmeticsOnboardingView>& f);

    void Awake() override;

  private:
    void CheckForOnboarding();
    bool hideOnOfferHidden_ = false;
};
