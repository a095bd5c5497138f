// CosmeticsEquipFeedbackView: a particle burst on the character when the player wears an item of
// its category (not when loading puts items back on).
#pragma once

#include <memory>

#include "engine/core/Ref.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/reflect/Fields.h"
#include "game/core/View.h"
#include "game/economy/CosmeticsItemCategory.h"
#include "game/economy/CosmeticsSystem.h"

class CosmeticsEquipFeedbackView : public View<CosmeticsSystem> {
  public:
    std::shared_ptr<CosmeticsItemCategory> category;
    Engine::Ref<Engine::ParticleSystem> particle;

    static void Describe(Engine::Fields<CosmeticsEquipFeedbackView>& f);

    void Awake() override;

  private:
    void OnItemEquipped(const std::shared_ptr<CosmeticsItem>& item);
};
