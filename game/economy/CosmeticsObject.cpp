/*
 * Sets its scene object active or inactive from whether the item is worn, once on waking and again
 * at each OnChanged.
 */
#include "game/economy/CosmeticsObject.h"

#include "engine/core/GameObject.h"

void CosmeticsObject::Describe(Engine::Fields<CosmeticsObject>& f) {
    f("item", &CosmeticsObject::item);
}

void CosmeticsObject::Awake() {
    AutoBind();
    target->OnChanged.Add(this, [this] { UpdateSceneObject(); });
    UpdateSceneObject();
}

void CosmeticsObject::UpdateSceneObject() {
    gameObject()->SetActive(CosmeticsSystem::Instance().IsEquipped(item.get()));
}
