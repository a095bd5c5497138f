// CosmeticsIndicatorView: the "new" badge on a category's shop button. Its animator's bool "new"
// is true while the category has an item the player does not own and can afford. It binds to the
// cosmetics system when the save data is announced and is re-evaluated on that system's changes
// only (a won level changes the balance in another scene; the menu is built afresh after it).
#pragma once

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"
#include "game/economy/CosmeticsItemCategory.h"
#include "game/economy/CosmeticsSystem.h"

class CosmeticsIndicatorView : public View<CosmeticsSystem> {
  public:
    static constexpr int ShowHash = Engine::Animator::StringToHash("new");

    Engine::Ref<Engine::Animator> animator;
    std::shared_ptr<CosmeticsItemCategory> category;

    static void Describe(Engine::Fields<CosmeticsIndicatorView>& f);

    void Awake() override;
    void OnDestroy() override;
    void Sync(CosmeticsSystem* system) override;

  private:
    bool CountsAsAvailable(const CosmeticsSystem& system, const CosmeticsItem& item) const;
    BusSubscriptions subscriptions_;
};
