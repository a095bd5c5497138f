// AssignTaskLoadView: one employee's figure in the assign-tasks line. Its animator shows the
// employee's load: the float "stress" (the carried stack, the load bar, the sweat), a "Crouch"
// layer weighted by the load so the figure bends under it, a "death" trigger when it is given more
// than 1 (the figure collapses and drops the stack), and a "Legs" layer that walks exactly while
// the figure is being moved (the line's animator carries it). One of `variations` is active at a
// time: the employee's look.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "game/core/View.h"

class AssignTaskLoadView : public View<> {
  public:
    static constexpr int loadHash = Engine::Animator::StringToHash("stress");
    static constexpr int failHash = Engine::Animator::StringToHash("death");
    static constexpr std::string_view legLayerName = "Legs";
    static constexpr std::string_view crouchLayerName = "Crouch";
    // How far the figure bends at a full load (the weight of the "Crouch" layer at load 1).
    static constexpr float crouchAtFullLoad = 0.8f;

    Engine::Ref<Engine::Animator> animator;
    // Alternative looks of the figure; SetVariation keeps exactly one active.
    std::vector<Engine::Ref<Engine::GameObject>> variations;

    static void Describe(Engine::Fields<AssignTaskLoadView>& f);

    std::int32_t NumVariations() const { return static_cast<std::int32_t>(variations.size()); }
    // Activates look `variation` and deactivates the others; an index outside the list does nothing.
    void SetVariation(std::int32_t variation);
    // Shows `load`; above 1 the figure collapses and shows no load any more.
    void SetLoad(float load);

    std::int32_t LegLayerIndex() const { return legLayerIndex; }
    std::int32_t CrouchLayerIndex() const { return crouchLayerIndex; }

    void Awake() override;
    void Update() override;

  private:
    std::int32_t legLayerIndex = -1;
    std::int32_t crouchLayerIndex = -1;
    Engine::Vector3 prevPos{0, 0, 0};
};
