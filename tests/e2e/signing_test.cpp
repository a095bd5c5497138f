// The signing-papers level on the real content, at the first four variations: a careful player
// signs each paper with one drag across it, through the same pointer path as a finger, and wins;
// the next stage is saved. A drag on the desk beside the paper signs nothing. The line paper's
// scene draws one stroke object per drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/minigames/paper/LineRendererPaperView.h"
#include "game/minigames/paper/TexturePaperView.h"
#include "game/minigames/signing/SigningPapersGameView.h"
#include "tests/e2e/LevelDriver.h"
#include "tests/game/minigames/FingerDrag.h"

namespace {

class SigningLevel : public LevelDriver, public ::testing::WithParamInterface<int> {
  protected:
    SigningPapersGameView* Game() const { return Engine::FindFirstObjectByType<SigningPapersGameView>(); }

    // The sheet's corners on screen (y up): bottom-left and top-right.
    std::pair<Engine::Vector2, Engine::Vector2> Sheet() const {
        PaperView* paper = Game()->paperView.get();
        auto corners = Engine::RectTransformUtility::GetScreenCorners(
            *static_cast<Engine::RectTransform*>(paper->image->transform()));
        return {corners[0], corners[2]};
    }
    void DragThrough(const std::vector<Engine::Vector2>& points) {
        ::DragThrough(points, [this] { Frame(); });
    }
    // One drag across the sheet at the height of its signature line, left to right.
    void SignAcross() {
        auto [lo, hi] = Sheet();
        std::vector<Engine::Vector2> path;
        for (int i = 0; i <= 12; ++i) {
            float u = 0.15f + 0.7f * static_cast<float>(i) / 12;
            float v = 0.3f + 0.04f * static_cast<float>(i % 3);
            path.push_back(lo + (hi - lo) * Engine::Vector2(u, v));
        }
        DragThrough(path);
    }
    std::string Loaded(std::int32_t stage, int variation) const {
        return "Finished loading Level_" + std::to_string(stage) + " (SigningPapers_" +
               std::to_string(variation) + ")";
    }
};

bool Inked(const TexturePaperView& paper) {
    for (auto& p : paper.Texture()->GetPixels32())
        if (p.a != 0) return true;
    return false;
}

}  // namespace

TEST_P(SigningLevel, ACarefulPlayerSignsEachPaperWithOneDragAndWins) {
    const int variation = GetParam();
    const std::int32_t stage = LevelList::StageOf("SigningPapers", variation);
    StartLevel(stage);
    SigningPapersGameView* game = Game();
    ASSERT_NE(game, nullptr);
    auto* paper = dynamic_cast<TexturePaperView*>(game->paperView.get());
    ASSERT_NE(paper, nullptr) << "the level does not ship the texture paper";
    const std::size_t papers = game->Texts().size();
    ASSERT_EQ(papers, static_cast<std::size_t>(game->numProposals));
    for (std::size_t i = 0; i < papers; ++i) {
        ASSERT_TRUE(FramesUntil([game] { return !game->IsSwitching(); }, 600))
            << "paper " << i << " never came";
        EXPECT_EQ(game->paperView->text->text, game->Texts()[i]);
        EXPECT_FALSE(Inked(*paper)) << "paper " << i << " arrived signed";
        EXPECT_EQ(messages.size(), 1u) << "the level ended before paper " << i;
        SignAcross();
        EXPECT_TRUE(Inked(*paper)) << "the drag left no ink on paper " << i;
        EXPECT_EQ(game->progressView->NumFinished(), static_cast<int>(i + 1));
    }
    ASSERT_TRUE(FramesUntil([this] { return WonShown(); }, 120));
    EXPECT_EQ(messages,
              (std::vector<std::string>{Loaded(stage, variation), "Level_" + std::to_string(stage) +
                                                                      " complete (SigningPapers_" +
                                                                      std::to_string(variation) + ")"}));
    EXPECT_EQ(SavedStage(), stage + 1);
}

INSTANTIATE_TEST_SUITE_P(Variations, SigningLevel, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Variation" + std::to_string(info.param); });

TEST_F(SigningLevel, ADragOnTheDeskBesideThePaperSignsNothing) {
    StartLevel(LevelList::StageOf("SigningPapers"));
    auto [lo, hi] = Sheet();
    // Below the sheet, across the desk.
    DragThrough({{lo.x, lo.y - 60}, {lo.x + 80, lo.y - 70}, {lo.x + 160, lo.y - 60}});
    Frames(90);
    EXPECT_EQ(Game()->progressView->NumFinished(), 0);
    EXPECT_FALSE(Game()->IsSwitching());
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(SigningLevel, TheLinePaperSceneDrawsOneStrokePerDrag) {
    RegisterGameModules();
    runtime = std::make_unique<Engine::Runtime>();
    Engine::Content::Install(*runtime);
    runtime->LoadScene("PaperLines", Engine::LoadSceneMode::Single);
    Frames(5);
    auto* paper = Engine::FindFirstObjectByType<LineRendererPaperView>();
    ASSERT_NE(paper, nullptr);
    SignAcross();
    SignAcross();
    ASSERT_EQ(paper->LineViews().size(), 2u);
    for (auto& stroke : paper->LineViews()) EXPECT_EQ(stroke->LineRenderer()->positionCount(), 12);
}
