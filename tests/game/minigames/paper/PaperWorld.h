// A sheet of paper on a screen-space canvas, for the paper tests: a 256 x 256 reference-pixel
// sheet in the middle of a 720 x 1280 screen (so from (232, 512) to (488, 768) on screen, y up),
// fed with pointer events the way a finger would be.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/InputEvents.h"
#include "engine/reflect/Content.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "game/minigames/paper/PaperModule.h"
#include "game/minigames/paper/PaperView.h"

class PaperWorld : public ::testing::Test {
  public:
    static constexpr float kLeft = 232, kBottom = 512, kSide = 256;

  protected:
    void SetUp() override {
        RegisterPaperModule();
        Engine::Content::Install(runtime);
        Engine::Screen::Set(720, 1280, 96);
    }

    // Builds the sheet in a scene of its own; `addPaper` adds the paper component to the sheet
    // object (which already carries the RawImage) and may set its fields before anything wakes.
    void Boot(const std::function<void(Engine::GameObject& sheet, Engine::UI::RawImage& image)>& addPaper) {
        runtime.RegisterScene("Paper", [addPaper](Engine::Scene& s) {
            auto* canvas = Engine::GameObject::CreateDormant("Canvas", s, nullptr, true);
            auto* rect = static_cast<Engine::RectTransform*>(canvas->transform());
            rect->anchorMin = {0, 0};
            rect->anchorMax = {1, 1};
            rect->sizeDelta = {0, 0};
            canvas->AddComponent<Engine::Canvas>();
            auto* sheet = Engine::GameObject::CreateDormant("Sheet", s, canvas, true);
            static_cast<Engine::RectTransform*>(sheet->transform())->sizeDelta = {kSide, kSide};
            auto* image = sheet->AddComponent<Engine::UI::RawImage>();
            addPaper(*sheet, *image);
        });
        Engine::SceneManager::LoadScene("Paper");
        Frame();
    }

    void Frame() { runtime.Tick(1.0f / 60); }

    // Screen point (y up) of a point of the sheet given in its own fractions (0..1 each way).
    static Engine::Vector2 OnSheet(float u, float v) { return {kLeft + u * kSide, kBottom + v * kSide}; }

    // The pointer goes down at the first point, moves through the others (each one a frame, as a
    // finger's samples come) and is lifted at the last.
    void DragThrough(const std::vector<Engine::Vector2>& screenPoints) {
        ASSERT_GE(screenPoints.size(), 2u);
        Pointer(Engine::Input::PointerPhase::Down, screenPoints.front());
        Frame();
        for (std::size_t i = 1; i < screenPoints.size(); ++i) {
            Pointer(Engine::Input::PointerPhase::Move, screenPoints[i]);
            Frame();
        }
        Pointer(Engine::Input::PointerPhase::Up, screenPoints.back());
        Frame();
    }

    static void Pointer(Engine::Input::PointerPhase phase, Engine::Vector2 screen) {
        // Window coordinates run down from the top.
        Engine::Input::QueuePointer({0, phase, {screen.x, 1280 - screen.y}});
    }

    Engine::Runtime runtime;
};
