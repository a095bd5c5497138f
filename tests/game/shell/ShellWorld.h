// Small scene pieces for the shell tests: animator controllers built in code, and a component that
// runs an action during a frame's Update, as a button press would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

// A controller with the given trigger parameters and one layer holding the given (empty) states,
// the first of them the default.
inline std::shared_ptr<Engine::AnimatorController> Controller(const std::vector<std::string>& triggers,
                                                              const std::vector<std::string>& states) {
    auto controller = std::make_shared<Engine::AnimatorController>();
    for (const auto& name : triggers) {
        Engine::AnimatorControllerParameter p;
        p.name = name;
        p.type = Engine::AnimatorControllerParameterType::Trigger;
        controller->parameters.push_back(p);
    }
    Engine::AnimatorControllerLayer layer;
    layer.name = "Base";
    for (const auto& name : states) {
        Engine::AnimatorState state;
        state.name = name;
        layer.states.push_back(state);
    }
    controller->layers.push_back(layer);
    auto problem = controller->Resolve();
    EXPECT_FALSE(problem.has_value()) << (problem ? problem->field + ": " + problem->problem : "");
    return controller;
}

inline std::string StateOf(Engine::Animator& animator) {
    return animator.GetCurrentAnimatorStateInfo(0).name;
}

// Runs `action` in the Update of frame `atFrame` (Runtime::FrameCount()), once.
class FrameAction : public Engine::Component {
  public:
    long atFrame = 0;
    std::function<void()> action;
    void Update() override;
};
