// The line paper: one stroke object per drag with one point per drag sample, in the sheet's
// local space; samples off the sheet ignored; a reset that removes every stroke, the one being
// drawn too. Also the sheet's mapping of screen points, shared by both papers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/reflect/ReadContext.h"
#include "engine/ui/UILineRenderer.h"
#include "game/minigames/paper/LineRendererPaperView.h"
#include "tests/game/minigames/paper/PaperWorld.h"

using Engine::Vector2;
using Engine::Vector3;

namespace {

// Fixture that builds the sheet through PaperWorld and stands in for the paper's owner. Tests
// either send pointer events with DragThrough, which reach Draw through the handler added in
// BootPaper, or call Draw themselves, which leaves the stroke open because no end of drag follows.
class LinePaper : public PaperWorld {
  protected:
    // Must run before a test uses paper. The stroke template goes into the template scene, apart
    // from the sheet's own scene.
    void BootPaper() {
        Engine::Scene& templates = runtime.TemplateScene();
        auto* stroke = Engine::GameObject::CreateDormant("Stroke", templates, nullptr, true);
        stroke->AddComponent<Engine::UI::UILineRenderer>();
        auto* view = stroke->AddComponent<LineRenderView>();
        // The lambda captures the local view by reference, so the scene has to be built before
        // BootPaper returns; Boot does this by loading it and ticking one frame.
        Boot([&](Engine::GameObject& sheet, Engine::UI::RawImage& image) {
            paper = sheet.AddComponent<LineRendererPaperView>();
            paper->image = &image;
            paper->lineTemplate = view;
            // Without this handler a drag would leave no points: the paper passes the event on,
            // and the handler turns its screen position into a Draw call.
            paper->OnDrag.Add(paper, [this](Engine::PointerEventData& e) {
                paper->Draw({e.position.x, e.position.y, 0});
            });
        });
        ASSERT_NE(paper, nullptr);
    }
    // An index past the end or an empty entry gives an empty list, so a missing stroke shows up as
    // a failed comparison instead of a crash.
    std::vector<Vector3> Points(std::size_t stroke) const {
        const auto& lines = paper->LineViews();
        if (stroke >= lines.size() || !lines[stroke]) return {};
        return lines[stroke]->LineRenderer()->positions();
    }

    LineRendererPaperView* paper = nullptr;
};

}  // namespace

TEST_F(LinePaper, EachDragIsOneStrokeWithOnePointPerSampleInTheSheetsLocalSpace) {
    // Four finger positions give three points, since the first only presses. Screen (320, 600)
    // minus the centre (360, 640) is (-40, -40).
    BootPaper();
    // The sheet's pivot is its centre: local (0, 0) is screen (360, 640).
    DragThrough({{300, 600}, {320, 600}, {340, 610}, {360, 640}});
    ASSERT_EQ(paper->LineViews().size(), 1u);
    EXPECT_EQ(Points(0), (std::vector<Vector3>{{-40, -40, 0}, {-20, -30, 0}, {0, 0, 0}}));
    EXPECT_EQ(paper->CurrentLineView(), nullptr) << "the end of the drag did not close the stroke";
    // The stroke is a child of the paper.
    EXPECT_EQ(paper->LineViews()[0]->gameObject()->parent(), paper->gameObject());

    DragThrough({{300, 700}, {330, 700}});
    ASSERT_EQ(paper->LineViews().size(), 2u);
    EXPECT_EQ(Points(1), (std::vector<Vector3>{{-30, 60, 0}}));
    EXPECT_EQ(Points(0).size(), 3u);
}

TEST_F(LinePaper, SamplesOffTheSheetAreIgnoredAndTheStrokeGoesOnWhenTheFingerReturns) {
    BootPaper();
    // The sheet ends at x = 488, so (600, 600) is dropped without closing the stroke, and (340,
    // 600) becomes its second point.
    DragThrough({{300, 600}, {320, 600}, {600, 600}, {340, 600}});
    ASSERT_EQ(paper->LineViews().size(), 1u);
    EXPECT_EQ(Points(0), (std::vector<Vector3>{{-40, -40, 0}, {-20, -40, 0}}));
}

TEST_F(LinePaper, ADragThatNeverTouchesTheSheetMakesNoStroke) {
    BootPaper();
    paper->Draw({50, 50, 0});
    paper->Draw({700, 1200, 0});
    EXPECT_TRUE(paper->LineViews().empty());
    EXPECT_EQ(paper->CurrentLineView(), nullptr);
}

TEST_F(LinePaper, AResetRemovesEveryStrokeTheOneBeingDrawnToo) {
    BootPaper();
    DragThrough({{300, 600}, {320, 600}});
    paper->Draw({330, 620, 0});
    paper->Draw({340, 620, 0});  // a second stroke, still being drawn
    ASSERT_EQ(paper->LineViews().size(), 2u);
    // The references are gathered before the reset, which empties the list, and tell afterwards
    // whether each object still exists.
    std::vector<Engine::Ref<Engine::GameObject>> strokes;
    for (auto& line : paper->LineViews()) strokes.emplace_back(line->gameObject());
    paper->ResetPaper();
    EXPECT_TRUE(paper->LineViews().empty());
    Frame();
    for (auto& stroke : strokes) EXPECT_FALSE(stroke) << "a stroke object is still there";
    // The next sample starts a fresh stroke rather than writing into a destroyed one.
    paper->Draw({350, 650, 0});
    ASSERT_EQ(paper->LineViews().size(), 1u);
    EXPECT_EQ(Points(0), (std::vector<Vector3>{{-10, 10, 0}}));
}

TEST_F(LinePaper, TheSheetMapsScreenPointsToWorldAndLocalPointsOnlyOnTheSheet) {
    BootPaper();
    // The nonzero start values make it visible that a call wrote its output. A refused point sets
    // the output to zero rather than leaving the previous result.
    Vector3 world(9);
    Vector2 local(9);
    EXPECT_TRUE(paper->TryGetWorldPosition({300, 600}, world));
    EXPECT_EQ(world, Vector3(300, 600, 0));
    EXPECT_TRUE(paper->TryGetLocalPosition({300, 600}, local));
    EXPECT_EQ(local, Vector2(-60, -40));
    // The edges belong to the sheet.
    EXPECT_TRUE(paper->TryGetLocalPosition(OnSheet(1, 1), local));
    // The top right corner is screen (488, 768), which lies 128 from the centre each way.
    EXPECT_EQ(local, Vector2(128, 128));
    EXPECT_FALSE(paper->TryGetWorldPosition({100, 600}, world));
    EXPECT_EQ(world, Vector3(0));
    EXPECT_FALSE(paper->TryGetLocalPosition({360, 900}, local));
    EXPECT_EQ(local, Vector2(0));
}

TEST_F(LinePaper, DragAndEndDragAreRelayedWithThePointerEvent) {
    BootPaper();
    std::vector<Vector2> drags, ends;
    paper->OnDrag.Add(paper, [&](Engine::PointerEventData& e) { drags.push_back(e.position); });
    paper->OnEndDrag.Add(paper, [&](Engine::PointerEventData& e) { ends.push_back(e.position); });
    DragThrough({{300, 600}, {320, 600}, {330, 600}});
    // The press at (300, 600) raises no drag, and the release repeats the last position.
    EXPECT_EQ(drags, (std::vector<Vector2>{{320, 600}, {330, 600}}));
    EXPECT_EQ(ends, (std::vector<Vector2>{{330, 600}}));
}

TEST_F(LinePaper, AMissingTemplateFailsTheLoadNamingTheField) {
    try {
        Boot([&](Engine::GameObject& sheet, Engine::UI::RawImage& image) {
            // The image is set so that the template is the only reference left out.
            sheet.AddComponent<LineRendererPaperView>()->image = &image;
        });
        FAIL() << "the paper loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), "LineRendererPaperView.lineTemplate");
    }
}
