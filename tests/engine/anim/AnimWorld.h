// A runtime with the animation fixtures as its only content folder, and a log that tests can read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Content.h"

class AnimWorld : public ::testing::Test {
  protected:
    AnimWorld() {
        Engine::Content::SetRoots({std::string(OH_SOURCE_DIR) + "/tests/content/anim"});
        Engine::Content::Install(rt);
        previousSink = Engine::Log::SetSink([this](std::string_view line) { logs.emplace_back(line); });
        scene = &rt.CreateScene("S");
    }
    ~AnimWorld() override {
        Engine::Log::SetSink(previousSink);
        Engine::Content::SetRoots({std::string(OH_SOURCE_DIR) + "/content"});
    }

    // An active object carrying an Animator that plays the fixture controller `path`.
    Engine::Animator* MakeAnimator(Engine::GameObject* object, const std::string& path) {
        auto* animator = object->AddComponent<Engine::Animator>();
        animator->controller = Engine::Content::Load<Engine::AnimatorController>(path);
        return animator;
    }
    Engine::GameObject* Object(const std::string& name) { return Engine::GameObject::Create(name, scene); }

    std::size_t LogsContaining(const std::string& text) const {
        std::size_t n = 0;
        for (auto& line : logs) n += line.find(text) != std::string::npos;
        return n;
    }

    Engine::Runtime rt;
    Engine::Scene* scene = nullptr;
    std::vector<std::string> logs;
    Engine::Log::Sink previousSink;
};
