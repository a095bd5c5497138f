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
#include "engine/reflect/Content.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "game/minigames/paper/PaperModule.h"
#include "game/minigames/paper/PaperView.h"
#include "tests/game/minigames/FingerDrag.h"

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

    // A finger down at the first point, through the others a frame each, up at the last.
    void DragThrough(const std::vector<Engine::Vector2>& screenPoints) {
        ::DragThrough(screenPoints, [this] { Frame(); });
    }

    Engine::Runtime runtime;
};
