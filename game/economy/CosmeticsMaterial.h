// CosmeticsMaterial: puts an item's material on the renderer of its own object while the item is
// worn (a suit's cloth on the character's body). Nothing is undone when the item comes off: the
// CosmeticsMaterial of the item worn instead, on the same renderer, sets its own material. On an
// object without renderer it stays unbound and inert.
#pragma once

#include <memory>

#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/View.h"
#include "game/economy/CosmeticsItem.h"
#include "game/economy/CosmeticsSystem.h"

class CosmeticsMaterial : public View<CosmeticsSystem> {
  public:
    std::shared_ptr<CosmeticsItem> item;
    std::shared_ptr<Engine::Material> material;

    static void Describe(Engine::Fields<CosmeticsMaterial>& f);

    void Awake() override;
    void Sync(CosmeticsSystem* system) override;

  private:
    Engine::Ref<Engine::Renderer> renderer;
};
