// CosmeticsObject: a scene object that is active exactly while its item is worn (the watch on the
// character's wrist, the ring on the hand, a suit's tie). It listens to the cosmetics system's
// change notification directly, which keeps reaching it while its object is inactive, so the
// object comes back whenever its item is worn again.
#pragma once

#include <memory>

#include "engine/reflect/Fields.h"
#include "game/core/View.h"
#include "game/economy/CosmeticsItem.h"
#include "game/economy/CosmeticsSystem.h"

class CosmeticsObject : public View<CosmeticsSystem> {
  public:
    std::shared_ptr<CosmeticsItem> item;

    static void Describe(Engine::Fields<CosmeticsObject>& f);

    void Awake() override;

  private:
    void UpdateSceneObject();
};
