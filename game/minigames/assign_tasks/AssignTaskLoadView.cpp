/*
 * Passes load and movement on to the animator. Awake looks up the two layers once; an index still
 * at -1 means the layer was not found, and writes to it are skipped. Update handles walking from
 * the position alone, independently of SetLoad.
 */
#include "game/minigames/assign_tasks/AssignTaskLoadView.h"

#include <algorithm>

#include "engine/core/Transform.h"

void AssignTaskLoadView::Describe(Engine::Fields<AssignTaskLoadView>& f) {
    f("animator", &AssignTaskLoadView::animator)("variations", &AssignTaskLoadView::variations);
}

void AssignTaskLoadView::Awake() {
    if (!animator) return;
    // A later layer of the same name wins.
    for (int i = 0; i < animator->layerCount(); ++i) {
        std::string name = animator->GetLayerName(i);
        if (name == legLayerName) legLayerIndex = i;
        if (name == crouchLayerName) crouchLayerIndex = i;
    }
}

void AssignTaskLoadView::Update() {
    Engine::Vector3 position = transform()->position();
    Engine::Vector3 step = position - prevPos;
    // A squared length of 1e-10 is a move of 0.00001 units. prevPos stays put below that, so a
    // very slow drift adds up until it counts as a move.
    const bool moved = glm::dot(step, step) >= 1e-10f;
    if (moved) prevPos = position;
    if (animator && legLayerIndex >= 0) animator->SetLayerWeight(legLayerIndex, moved ? 1.0f : 0.0f);
}

void AssignTaskLoadView::SetVariation(std::int32_t variation) {
    if (variation < 0 || variation >= NumVariations()) return;
    for (std::int32_t i = 0; i < NumVariations(); ++i)
        if (auto& look = variations[static_cast<std::size_t>(i)]) look->SetActive(i == variation);
}

void AssignTaskLoadView::SetLoad(float load) {
    if (!animator) return;
    if (load > 1) {
        animator->SetTrigger(failHash);
        // A load of 1.2 fires the trigger and then continues as 0, which also straightens the
        // crouch below.
        load = 0;
    }
    animator->SetFloat(loadHash, load);
    if (crouchLayerIndex >= 0)
        animator->SetLayerWeight(crouchLayerIndex, crouchAtFullLoad * std::clamp(load, 0.0f, 1.0f));
}
