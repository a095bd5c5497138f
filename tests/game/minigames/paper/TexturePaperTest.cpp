// The texture paper: where stamps land and how ink adds up, checked pixel by pixel in the sheet's
// own texture; the line between samples; the edges of the sheet and far outside it; the wipe; and
// a drag through real pointer events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/reflect/ReadContext.h"
#include "engine/render/Texture2D.h"
#include "game/minigames/paper/TexturePaperView.h"
#include "tests/game/minigames/paper/PaperWorld.h"

using Engine::Color32;
using Engine::Vector2;

namespace {

// The texture is 128 x 128 on a 256-pixel sheet: one texel is two screen pixels, and the screen
// point of texel position (x, y) is exact in binary.
Vector2 ScreenOfTexel(float x, float y) {
    return {PaperWorld::kLeft + 2 * x, PaperWorld::kBottom + 2 * y};
}

std::shared_ptr<Engine::Texture2D> Brush(int w, int h, Color32 fill) {
    auto brush = std::make_shared<Engine::Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) brush->SetPixel32(x, y, fill);
    return brush;
}

// Every pixel that is not transparent black, by position.
std::map<std::pair<int, int>, Color32> Inked(const Engine::Texture2D& t) {
    std::map<std::pair<int, int>, Color32> out;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (t.GetPixel32(x, y) != Color32{}) out[{x, y}] = t.GetPixel32(x, y);
    return out;
}

class TexturePaper : public PaperWorld {
  protected:
    void BootPaper(std::shared_ptr<Engine::Texture2D> brush, float dotDistance = 4) {
        Boot([&](Engine::GameObject& sheet, Engine::UI::RawImage& image) {
            paper = sheet.AddComponent<TexturePaperView>();
            paper->image = &image;
            paper->brush = brush;
            paper->dotDistance = dotDistance;
            // The owner's part: every drag sample is drawn.
            paper->OnDrag.Add(paper, [this](Engine::PointerEventData& e) {
                paper->Draw({e.position.x, e.position.y, 0});
            });
        });
        ASSERT_NE(paper, nullptr);
    }
    void DrawTexel(float x, float y) {
        Vector2 s = ScreenOfTexel(x, y);
        paper->Draw({s.x, s.y, 0});
    }
    const Engine::Texture2D& Tex() const { return *paper->Texture(); }

    TexturePaperView* paper = nullptr;
};

const Color32 kInk{10, 20, 30, 40};

}  // namespace

TEST_F(TexturePaper, TheTextureIsMadeAtCreationShownByTheImageAndBlank) {
    BootPaper(Brush(1, 1, kInk));
    ASSERT_NE(paper->Texture(), nullptr);
    EXPECT_EQ(paper->image->texture, paper->Texture());
    EXPECT_EQ(Tex().width(), 128);
    EXPECT_EQ(Tex().height(), 128);
    EXPECT_TRUE(Inked(Tex()).empty());
    EXPECT_FALSE(paper->PrevDrawPos().has_value());
}

TEST_F(TexturePaper, OneSampleOnAFreshPaperLeavesExactlyOneStamp) {
    BootPaper(Brush(1, 1, kInk));
    DrawTexel(20, 30);
    auto inked = Inked(Tex());
    ASSERT_EQ(inked.size(), 1u);
    EXPECT_EQ(inked.begin()->first, std::make_pair(20, 30));
    EXPECT_EQ(inked.begin()->second, kInk);
    ASSERT_TRUE(paper->PrevDrawPos().has_value());
    EXPECT_EQ(*paper->PrevDrawPos(), Vector2(20, 30));
}

TEST_F(TexturePaper, TwoSamplesTenApartStampTheFirstTwiceThenEveryFourPixelsAndTheSecond) {
    BootPaper(Brush(1, 1, kInk));
    DrawTexel(20, 30);
    DrawTexel(30, 30);
    auto twice = Color32{20, 40, 60, 80};
    EXPECT_EQ(Inked(Tex()), (std::map<std::pair<int, int>, Color32>{
                                {{20, 30}, twice}, {{24, 30}, kInk}, {{28, 30}, kInk}, {{30, 30}, kInk}}));
}

TEST_F(TexturePaper, TheBrushIsCentredAndLaidDownTurnedByHalfATurn) {
    // A 3 x 2 brush with a different value in every pixel: (bx, by) holds 10 * (1 + bx + 3 * by).
    auto brush = std::make_shared<Engine::Texture2D>(3, 2);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 3; ++bx) {
            auto v = static_cast<std::uint8_t>(10 * (1 + bx + 3 * by));
            brush->SetPixel32(bx, by, {v, v, v, v});
        }
    BootPaper(brush);
    paper->DrawAtLocalPosition({50.9f, 60.9f});  // truncated to (50, 60)
    // Pixel (x, y) takes brush pixel (50 - x + 1, 60 - y + 1).
    std::map<std::pair<int, int>, Color32> expected;
    for (int y = 60; y <= 61; ++y)
        for (int x = 49; x <= 51; ++x) {
            auto v = static_cast<std::uint8_t>(10 * (1 + (51 - x) + 3 * (61 - y)));
            expected[{x, y}] = {v, v, v, v};
        }
    EXPECT_EQ(Inked(Tex()), expected);
}

TEST_F(TexturePaper, InkAddsUpAndSaturatesAtFullIntensity) {
    BootPaper(Brush(1, 1, {128, 128, 128, 128}));
    paper->DrawAtLocalPosition({7, 7});
    EXPECT_EQ(Tex().GetPixel32(7, 7), (Color32{128, 128, 128, 128}));
    paper->DrawAtLocalPosition({7, 7});
    EXPECT_EQ(Tex().GetPixel32(7, 7), (Color32{255, 255, 255, 255}));
    paper->DrawAtLocalPosition({7, 7});
    EXPECT_EQ(Tex().GetPixel32(7, 7), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(Inked(Tex()).size(), 1u);
}

TEST_F(TexturePaper, ASampleOnTheTopRightCornerDrawsOnlyTheInnerPartOfTheStamp) {
    BootPaper(Brush(3, 3, kInk));
    Vector2 corner = OnSheet(1, 1);
    paper->Draw({corner.x, corner.y, 0});
    ASSERT_TRUE(paper->PrevDrawPos().has_value());
    EXPECT_EQ(*paper->PrevDrawPos(), Vector2(128, 128));
    // The stamp's centre is just outside; its corner pixel is the only one inside.
    EXPECT_EQ(Inked(Tex()), (std::map<std::pair<int, int>, Color32>{{{127, 127}, kInk}}));
}

TEST_F(TexturePaper, StampsOutsideTheTextureDrawNothingAndDoNotFail) {
    BootPaper(Brush(5, 5, kInk));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (Vector2 p :
         {Vector2(-3, 64), Vector2(131, 64), Vector2(64, -3), Vector2(64, 131), Vector2(-1e9f, 1e9f),
          Vector2(3e9f, -3e9f), Vector2(inf, 5), Vector2(5, -inf), Vector2(nan, 5)})
        paper->DrawAtLocalPosition(p);
    EXPECT_TRUE(Inked(Tex()).empty());
    // A line that starts outside and ends inside draws only its inner part.
    paper->DrawLine({-40, 64}, {10, 64}, 4);
    for (auto& [at, colour] : Inked(Tex())) EXPECT_LE(at.first, 10);
    EXPECT_FALSE(Inked(Tex()).empty());
}

TEST_F(TexturePaper, ALineWithNoSpacingOrNoLengthDrawsNothing) {
    BootPaper(Brush(1, 1, kInk));
    paper->DrawLine({10, 10}, {40, 10}, 0);
    paper->DrawLine({10, 10}, {40, 10}, -4);
    paper->DrawLine({10, 10}, {40, 10}, std::numeric_limits<float>::quiet_NaN());
    paper->DrawLine({10, 10}, {10, 10}, 4);
    EXPECT_TRUE(Inked(Tex()).empty());
}

TEST_F(TexturePaper, ASampleOffTheSheetIsIgnoredAndTheReturnIsJoinedToTheExitPoint) {
    BootPaper(Brush(1, 1, kInk));
    DrawTexel(100, 40);
    Vector2 off = OnSheet(1.5f, 0.2f);
    paper->Draw({off.x, off.y, 0});  // off the sheet: nothing, and the last point stays
    ASSERT_TRUE(paper->PrevDrawPos().has_value());
    EXPECT_EQ(*paper->PrevDrawPos(), Vector2(100, 40));
    DrawTexel(100, 52);
    // Straight up from the exit point to the re-entry point, nothing anywhere else.
    std::map<std::pair<int, int>, Color32> expected{
        {{100, 40}, {20, 40, 60, 80}}, {{100, 44}, kInk}, {{100, 48}, kInk}, {{100, 52}, kInk}};
    EXPECT_EQ(Inked(Tex()), expected);
}

TEST_F(TexturePaper, AResetWipesEveryPixelAndForgetsTheLastPoint) {
    BootPaper(Brush(3, 3, kInk));
    DrawTexel(10, 10);
    DrawTexel(90, 70);
    ASSERT_FALSE(Inked(Tex()).empty());
    const unsigned before = Tex().version();
    paper->ResetPaper();
    EXPECT_TRUE(Inked(Tex()).empty());
    EXPECT_FALSE(paper->PrevDrawPos().has_value());
    EXPECT_NE(Tex().version(), before) << "the wipe is not marked for upload";
    // The next sample is not joined to anything from before the reset.
    DrawTexel(50, 50);
    EXPECT_EQ(Inked(Tex()).size(), 9u);
}

TEST_F(TexturePaper, ADragThroughPointerEventsInksAlongItsPathAndNowhereElse) {
    // Five pixels wide: stamps four pixels apart overlap.
    BootPaper(Brush(5, 5, kInk));
    // Across the sheet at texel row 64, left to right, in 8-texel steps.
    std::vector<Vector2> path;
    for (float x = 8; x <= 120; x += 8) path.push_back(ScreenOfTexel(x, 64));
    DragThrough(path);
    auto inked = Inked(Tex());
    ASSERT_FALSE(inked.empty());
    for (auto& [at, colour] : inked) {
        EXPECT_GE(at.second, 62) << at.first << "," << at.second;
        EXPECT_LE(at.second, 66) << at.first << "," << at.second;
    }
    // The first sample comes once the finger has moved past the drag threshold; from there on
    // the row is inked without a gap to the last one.
    for (int x = 20; x <= 120; ++x) EXPECT_TRUE(inked.count({x, 64})) << "gap at " << x;
    // Left of where the drag began, above and below: untouched.
    EXPECT_EQ(Tex().GetPixel32(2, 64), Color32{});
    EXPECT_EQ(Tex().GetPixel32(64, 100), Color32{});
}

TEST_F(TexturePaper, ANewDragIsJoinedToTheLastPointOfThePreviousOne) {
    BootPaper(Brush(1, 1, kInk));
    DragThrough({ScreenOfTexel(10, 20), ScreenOfTexel(30, 20)});
    DragThrough({ScreenOfTexel(30, 80), ScreenOfTexel(30, 100)});
    // The second drag's first sample (30, 100) is joined back to (30, 20).
    for (int y = 24; y < 100; y += 4) EXPECT_NE(Tex().GetPixel32(30, y), Color32{}) << y;
}

namespace {
struct BadTextureSetting {
    const char* name;
    std::function<void(TexturePaperView&)> spoil;
    const char* field;
};
class TexturePaperAuthoring : public TexturePaper, public ::testing::WithParamInterface<BadTextureSetting> {};
}  // namespace

TEST_P(TexturePaperAuthoring, ASettingThatCannotWorkFailsTheLoadNamingTheField) {
    const BadTextureSetting& bad = GetParam();
    try {
        Boot([&](Engine::GameObject& sheet, Engine::UI::RawImage& image) {
            auto* p = sheet.AddComponent<TexturePaperView>();
            p->image = &image;
            p->brush = Brush(1, 1, kInk);
            bad.spoil(*p);
        });
        FAIL() << "the paper loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), bad.field);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TexturePaperAuthoring,
    ::testing::Values(BadTextureSetting{"NoBrush", [](TexturePaperView& p) { p.brush = nullptr; },
                                        "TexturePaperView.brush"},
                      BadTextureSetting{"NoImage", [](TexturePaperView& p) { p.image = nullptr; },
                                        "TexturePaperView.image"},
                      BadTextureSetting{"ZeroWide",
                                        [](TexturePaperView& p) {
                                            p.textureSize = {0, 64};
                                        },
                                        "TexturePaperView.textureSize"},
                      BadTextureSetting{"NegativeHigh",
                                        [](TexturePaperView& p) {
                                            p.textureSize = {64, -1};
                                        },
                                        "TexturePaperView.textureSize"},
                      BadTextureSetting{"ZeroSpacing", [](TexturePaperView& p) { p.dotDistance = 0; },
                                        "TexturePaperView.dotDistance"},
                      BadTextureSetting{"NaNSpacing",
                                        [](TexturePaperView& p) { p.dotDistance = std::nanf(""); },
                                        "TexturePaperView.dotDistance"}),
    [](const auto& info) { return std::string(info.param.name); });
