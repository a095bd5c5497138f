// The first loop on every screen shape, from 4:3 landscape to a notched 9:19.5 phone: every
// button is thumb-sized (96 screen pixels on its short side at least) and on screen, the level's
// play field is framed between the top and bottom bands inside the safe area and fills the room
// left, the top band's labels keep out of the notch and out of each other, and no sleep bar
// covers a worker's face.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/shell/CameraFraming.h"
#include "tests/e2e/WhackRun.h"

namespace {

struct Shape {
    int width, height, notch;  // notch: pixels at the top outside the safe area
    std::string Name() const {
        return std::to_string(width) + "x" + std::to_string(height) +
               (notch ? "_notch" + std::to_string(notch) : "");
    }
};

class ScreenShapes : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        const Shape s = GetParam();
        Engine::Screen::Set(s.width, s.height, 96);
        Engine::Screen::SetSafeArea({0, 0, float(s.width), float(s.height - s.notch)});
    }
    void TearDown() override {
        Engine::Screen::Set(720, 1280, 96);
        Engine::Screen::SetSafeArea({});
    }
};

bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void ExpectThumbSizedAndOnScreen(const std::string& where) {
    const Shape s = ::testing::TestWithParam<Shape>::GetParam();
    int checked = 0;
    for (auto* button : Engine::FindObjectsByType<Engine::UI::Button>(Engine::FindObjectsInactive::Include)) {
        std::optional<Engine::Rect> r = Engine::RectTransformUtility::ScreenRect(*button->gameObject());
        ASSERT_TRUE(r) << button->gameObject()->name();
        ++checked;
        const std::string name = where + ": " + button->gameObject()->name();
        EXPECT_GE(std::min(r->width, r->height), 96.0f) << name;
        EXPECT_GE(r->x, -0.5f) << name;
        EXPECT_GE(r->y, -0.5f) << name;
        EXPECT_LE(r->x + r->width, float(s.width) + 0.5f) << name;
        EXPECT_LE(r->y + r->height, float(s.height - s.notch) + 0.5f) << name << " reaches into the notch";
    }
    EXPECT_GT(checked, 0) << where;
}

}  // namespace

TEST_P(ScreenShapes, ButtonsAreThumbSizedAndTheLevelIsFramed) {
    const Shape s = GetParam();
    e2e::ScratchData data("screen-shapes");
    Engine::HeadlessBackend backend;
    Engine::Runtime runtime;
    int frames = 0;
    WhackASlackerGame* game = e2e::EnterWhackLevel(runtime, 0, [&] {
        runtime.Tick(e2e::kFrame);
        if (++frames == 20) ExpectThumbSizedAndOnScreen("main menu");
    });
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 30; ++i) runtime.Tick(e2e::kFrame);
    ExpectThumbSizedAndOnScreen("level (won and lost screens)");

    // The play field: inside the room the bands leave, and filling it on one axis at least.
    auto* framing = Engine::FindFirstObjectByType<CameraFraming>();
    ASSERT_NE(framing, nullptr);
    Engine::Camera* camera = Engine::Camera::main();
    float ui = Engine::FindFirstObjectByType<Engine::Canvas>()->scaleFactor();
    const float left = framing->sideMargin * ui, right = s.width - framing->sideMargin * ui;
    const float bottom = framing->bottomBand * ui, top = s.height - s.notch - framing->topBand * ui;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
        Engine::Vector3 sign(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f);
        Engine::Vector3 p = camera->WorldToScreenPoint(framing->center + framing->size * sign);
        EXPECT_GT(p.z, 0) << "in front of the camera";
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    EXPECT_GE(x0, left - 1);
    EXPECT_LE(x1, right + 1);
    EXPECT_GE(y0, bottom - 1);
    EXPECT_LE(y1, top + 1);
    float fillX = (x1 - x0) / (right - left), fillY = (y1 - y0) / (top - bottom);
    EXPECT_GT(std::max(fillX, fillY), 0.98f) << "framed tightly: " << fillX << " wide, " << fillY << " high";
    // Centred in the room left on the other axis (as seen in depth: within a few per cent).
    EXPECT_NEAR((x0 + x1) / 2, (left + right) / 2, 0.03f * (right - left));
    EXPECT_NEAR((y0 + y1) / 2, (bottom + top) / 2, 0.03f * (top - bottom));

    // The top band's labels: below the notch, and apart.
    Engine::GameObject* levelLabel = nullptr;
    Engine::GameObject* timeLabel = nullptr;
    for (const auto& scene : runtime.Scenes()) {
        if (!levelLabel) levelLabel = scene->Find("Screens/Safe Area/Level");
        if (!timeLabel) timeLabel = scene->Find("Canvas/Safe Area/Time Icon");
    }
    ASSERT_NE(levelLabel, nullptr);
    ASSERT_NE(timeLabel, nullptr);
    auto level = Engine::RectTransformUtility::ScreenRect(*levelLabel);
    auto time = Engine::RectTransformUtility::ScreenRect(*timeLabel);
    ASSERT_TRUE(level && time);
    EXPECT_LE(level->y + level->height, float(s.height - s.notch) + 0.5f);
    EXPECT_LE(time->y + time->height, float(s.height - s.notch) + 0.5f);
    EXPECT_FALSE(Overlap(*level, *time)) << "\"Level N\" and the level's own label";

    // No sleep bar over a face, the worker's own or one in front.
    auto* view = Engine::FindFirstObjectByType<WhackASlackerGameView>();
    for (const auto& bar : view->slackerViews) {
        Engine::Transform* t = bar->gameObject()->Find("SleepBar")->transform();
        float bx0 = 1e9f, bx1 = -1e9f, by0 = 1e9f, by1 = -1e9f;
        for (Engine::Vector3 c : {Engine::Vector3(-0.5f, -0.5f, 0), Engine::Vector3(0.5f, -0.5f, 0),
                                  Engine::Vector3(-0.5f, 0.5f, 0), Engine::Vector3(0.5f, 0.5f, 0)}) {
            Engine::Vector3 p = camera->WorldToScreenPoint(t->TransformPoint(c));
            bx0 = std::min(bx0, p.x), bx1 = std::max(bx1, p.x), by0 = std::min(by0, p.y),
            by1 = std::max(by1, p.y);
        }
        for (const auto& other : view->slackerViews) {
            Engine::Transform* face = other->gameObject()->Find("Worker/Body/Head/Face")->transform();
            Engine::Vector3 c = camera->WorldToScreenPoint(face->position());
            Engine::Vector3 edge =
                camera->WorldToScreenPoint(face->position() + camera->transform()->right() * 0.2f);
            float radius = glm::length(Engine::Vector2(edge - c));
            bool covers =
                c.x + radius > bx0 && c.x - radius < bx1 && c.y + radius > by0 && c.y - radius < by1;
            EXPECT_FALSE(covers) << bar->gameObject()->name() << "'s sleep bar covers the face in "
                                 << other->gameObject()->name();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes,
                         ::testing::Values(Shape{720, 1280, 0}, Shape{1170, 2532, 141}, Shape{1080, 2340, 80},
                                           Shape{1280, 720, 0}, Shape{1024, 768, 0}, Shape{1920, 1080, 0},
                                           Shape{540, 960, 0}),
                         [](const auto& info) { return info.param.Name(); });
