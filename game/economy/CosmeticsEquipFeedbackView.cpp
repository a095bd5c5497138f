/*
 * Binds to the cosmetics system on waking and plays the particle when an equipped item belongs to
 * this view's category.
 */
#include "game/economy/CosmeticsEquipFeedbackView.h"

void CosmeticsEquipFeedbackView::Describe(Engine::Fields<CosmeticsEquipFeedbackView>& f) {
    f("category", &CosmeticsEquipFeedbackView::category)("particle", &CosmeticsEquipFeedbackView::particle);
}

void CosmeticsEquipFeedbackView::Awake() {
    // Throws when no system is found, so target is set for the subscription below.
    AutoBind();
    target->OnItemEquipped.Add(this,
                               [this](const std::shared_ptr<CosmeticsItem>& item) { OnItemEquipped(item); });
}

void CosmeticsEquipFeedbackView::OnItemEquipped(const std::shared_ptr<CosmeticsItem>& item) {
    // Categories are compared by pointer: the same asset object, not an equal name.
    if (item && item->Category() == category && particle) particle->Play();
}
