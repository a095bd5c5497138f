/*
 * Applies the item's material whenever a Sync finds the item worn, and otherwise leaves the
 * renderer untouched.
 */
#include "game/economy/CosmeticsMaterial.h"

void CosmeticsMaterial::Describe(Engine::Fields<CosmeticsMaterial>& f) {
    f("item", &CosmeticsMaterial::item)("material", &CosmeticsMaterial::material);
}

void CosmeticsMaterial::Awake() {
    Engine::Renderer* found = GetComponent<Engine::Renderer>();
    if (!found) return;
    // Stored before AutoBind, which calls Sync at once; without it that first render would set
    // nothing.
    renderer = found;
    AutoBind();
}

void CosmeticsMaterial::Sync(CosmeticsSystem* system) {
    if (system && renderer && system->IsEquipped(item.get())) renderer->SetMaterial(material);
}
