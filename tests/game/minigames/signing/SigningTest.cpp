// The signing level: the papers and their texts, one paper signed per ended drag, the switch to
// the next paper with its three waits, the pen on the finger, the win reported once, and authored
// settings refused when the level loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/InputEvents.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"
#include "game/minigames/paper/TexturePaperView.h"
#include "game/minigames/signing/SigningModule.h"
#include "game/minigames/signing/SigningPapersGameView.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/screens/ProgressDotView.h"
#include "game/progression/screens/ProgressView.h"
#include "tests/game/minigames/FingerDrag.h"
#include "tests/game/minigames/LevelWorld.h"

using Engine::GameObject;
using Engine::Vector2;
using Engine::Vector3;

namespace {

// The defaults make a level that loads and can be won, so a test overrides just the settings it is
// about. Designated initializers must follow the order of declaration, so moving a field here
// breaks the tests that set several at once.
struct Authored {
    std::int32_t numProposals = 3;
    // Six texts for three papers leave a real choice, which the test that compares variations
    // depends on.
    std::vector<std::string> proposals{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
    float delayAfterRelease = 0.5f;
    float animationInDuration = 0.5f;
    float animationOutDuration = 0.5f;
    bool withPaper = true;
    bool withProgress = true;
};

// The cast is unchecked: the object must really have been made with a RectTransform, so keep the
// `true` at the end of the CreateDormant call.
Engine::RectTransform* Widget(Engine::Scene& s, GameObject* parent, const char* name, Vector2 size) {
    auto* o = GameObject::CreateDormant(name, s, parent, true);
    auto* rect = static_cast<Engine::RectTransform*>(o->transform());
    rect->sizeDelta = size;
    return rect;
}

// The level as its scene builds it: a desk with the real paper animator, a 256-pixel sheet in the
// middle of the 720 x 1280 screen (232..488 by 512..768, y up), a pen resting below it, the dots.
class SigningLevel : public LevelWorld {
  protected:
    // The module is registered and the content installed before the animator controller is loaded
    // by name. The builder copies its locals, `authored` and `controller` among them, and fills
    // the fixture's pointers, so a test can use those once Boot has returned.
    void BootLevel(std::int32_t stage, Authored authored = {}) {
        // Frames short enough that a drag of a few samples is over long before a switch is.
        dt = 1.0f / 64;
        RegisterSigningModule();
        Engine::Content::Install(runtime);
        Engine::Screen::Set(720, 1280, 96);
        // The dot is built in the template scene, apart from the level itself, because it serves
        // as the pattern for the progress view and is not one of the dots being counted.
        Engine::Scene& templates = runtime.TemplateScene();
        GameObject* dot = GameObject::CreateDormant("Dot", templates, nullptr, true);
        GameObject* done = GameObject::CreateDormant("Done", templates, dot, true);
        dot->AddComponent<ProgressDotView>()->finishedObject = done;
        auto dotView = dot->GetComponent<ProgressDotView>();
        auto controller = Engine::Content::Load<Engine::AnimatorController>("anim/signing_paper");

        Boot(stage, [=, this](Engine::Scene& s) {
            Engine::RectTransform* canvas = Widget(s, nullptr, "Canvas", {0, 0});
            canvas->anchorMin = {0, 0};
            canvas->anchorMax = {1, 1};
            canvas->gameObject()->AddComponent<Engine::Canvas>();
            GameObject* desk = Widget(s, canvas->gameObject(), "Desk", {720, 1280})->gameObject();
            desk->AddComponent<Engine::Animator>()->controller = controller;
            GameObject* paper = Widget(s, desk, "Paper", {256, 256})->gameObject();
            Widget(s, paper, "Stamp", {10, 10})->gameObject()->SetActive(false);
            auto* body = Widget(s, paper, "Body", {200, 100})->gameObject()->AddComponent<Engine::UI::Text>();
            Engine::RectTransform* inkRect = Widget(s, paper, "Ink", {0, 0});
            // Anchors on the paper's corners and a size of zero make the ink cover the whole
            // sheet, so a point is on the ink exactly when it is on the paper.
            inkRect->anchorMin = {0, 0};
            inkRect->anchorMax = {1, 1};
            auto* image = inkRect->gameObject()->AddComponent<Engine::UI::RawImage>();
            ink = inkRect->gameObject()->AddComponent<TexturePaperView>();
            ink->image = image;
            ink->text = body;
            ink->brush = std::make_shared<Engine::Texture2D>(1, 1);
            // One opaque-looking pixel is enough as a brush: what it leaves differs from the empty
            // colour, and that difference is what Blank() looks for.
            ink->brush->SetPixel32(0, 0, {0, 0, 90, 200});
            Engine::RectTransform* penRect = Widget(s, desk, "Pen", {40, 40});
            // Measured from the middle of the desk this is (560, 140) on the screen, far from the
            // strokes the tests draw, so a pen at rest can't be mistaken for one that followed the
            // finger.
            penRect->anchoredPosition = {200, -500};
            GameObject* progress = Widget(s, canvas->gameObject(), "Progress", {300, 30})->gameObject();
            dots = progress->AddComponent<ProgressView>();
            dots->dotTemplate = dotView;

            game =
                GameObject::CreateDormant("Game", s, nullptr, false)->AddComponent<SigningPapersGameView>();
            game->animator = desk->GetComponent<Engine::Animator>();
            game->penObject = penRect->gameObject();
            // The views are built either way and just not assigned, so the refused load is about
            // the empty field and not about an object absent from the scene.
            if (authored.withPaper) game->paperView = ink;
            if (authored.withProgress) game->progressView = dots;
            game->numProposals = authored.numProposals;
            game->proposals = authored.proposals;
            game->delayAfterRelease = authored.delayAfterRelease;
            game->animationInDuration = authored.animationInDuration;
            game->animationOutDuration = authored.animationOutDuration;
        });
    }

    void Drag(const std::vector<Vector2>& points) {
        DragThrough(points, [this] { Frame(); });
    }
    // One stroke across the middle of the sheet.
    void Sign() { Drag({{260, 640}, {300, 650}, {360, 630}, {420, 645}}); }
    // Queues one event and plays no frame, for tests that keep the finger down or look between
    // samples.
    static void Pointer(Engine::Input::PointerPhase phase, Vector2 screen) { QueueFinger(phase, screen); }
    // Plays frames until the switch is over; false if it never ends.
    bool FinishSwitch() {
        // The default waits add up to 1.5 s, which is 96 frames of 1/64 s, so the limit of 100
        // leaves little to spare. Longer waits need a higher limit or a larger dt.
        for (int i = 0; i < 100 && game->IsSwitching(); ++i) Frame();
        return !game->IsSwitching();
    }

    // Reads the text component on the sheet and not the game's list, so it shows what the player
    // would see.
    std::string PaperText() const { return ink->text->text; }
    int FinishedDots() const {
        int n = 0;
        for (auto& dot : dots->Dots())
            if (dot && dot->IsFinished()) ++n;
        return n;
    }
    // A single pixel that differs, in colour or in alpha, makes the paper count as drawn on.
    bool Blank() const {
        for (auto& p : ink->Texture()->GetPixels32())
            if (p != Engine::Color32{}) return false;
        return true;
    }
    // World units equal screen pixels in this level, which lets a test compare the result directly
    // with the finger's position.
    Vector3 PenAt() const {
        return *Engine::RectTransformUtility::PivotWorldPosition(
            *static_cast<Engine::RectTransform*>(game->penObject->transform()));
    }
    std::string AnimatorState() { return game->animator->GetCurrentAnimatorStateInfo(0).name; }

    // These point into the booted scene and are not owned here; they are null until the builder
    // has run.
    TexturePaperView* ink = nullptr;
    ProgressView* dots = nullptr;
    SigningPapersGameView* game = nullptr;
};

}  // namespace

TEST_F(SigningLevel, TheLevelStartsWithOneDotPerPaperAndTheFirstTextOnThePaper) {
    BootLevel(0);
    // An ASSERT, because Texts()[0] is read below and would be out of range on an empty list.
    ASSERT_EQ(game->Texts().size(), 3u);
    EXPECT_EQ(dots->Dots().size(), 3u);
    EXPECT_EQ(FinishedDots(), 0);
    EXPECT_EQ(PaperText(), game->Texts()[0]);
    EXPECT_EQ(game->TextIndex(), 0);
    for (const auto& text : game->Texts())
        EXPECT_NE(std::find(game->proposals.begin(), game->proposals.end(), text), game->proposals.end());
}

TEST_F(SigningLevel, EachEndedDragSignsOnePaperTheFirstTwoSwitchAndTheThirdWinsOnce) {
    BootLevel(0);
    const std::vector<std::string> texts = game->Texts();

    Sign();
    // The dot fills as the drag ends, before any of the switch's waits has run out.
    EXPECT_EQ(FinishedDots(), 1);
    EXPECT_TRUE(game->IsSwitching());
    EXPECT_FALSE(Blank()) << "the signature is not on the paper";
    // A drag that ends while the paper is being switched counts for nothing.
    Sign();
    EXPECT_EQ(FinishedDots(), 1);
    ASSERT_TRUE(FinishSwitch());
    EXPECT_EQ(PaperText(), texts[1]);
    EXPECT_TRUE(Blank()) << "the new paper is not blank";
    // The switch is over by its own waits, not by the animator's state, so the animator gets
    // another 20/64 s, about 0.31 s, to settle.
    Frames(20);
    EXPECT_EQ(AnimatorState(), "OnDesk");

    Sign();
    EXPECT_EQ(FinishedDots(), 2);
    ASSERT_TRUE(FinishSwitch());
    EXPECT_EQ(PaperText(), texts[2]);
    EXPECT_EQ(wins, 0);

    Sign();
    EXPECT_EQ(FinishedDots(), 3);
    EXPECT_FALSE(game->IsSwitching()) << "the last paper switched instead of winning";
    // There is no fourth paper to wait for, so the win is reported with the release itself.
    EXPECT_EQ(wins, 1);
    EXPECT_TRUE(game->IsWon());
    // The animator needs a frame to act on what the win set before its state can be read.
    Frame();
    EXPECT_EQ(AnimatorState(), "Win");
    // Strokes after the win are drawn but do not report the level again.
    Sign();
    Frames(8);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 0);
}

TEST_F(SigningLevel, TheSwitchWaitsBeforeOutThenTheInDurationThenTheOutDuration) {
    // Three different waits, so that two of them swapped would move the frames recorded below.
    BootLevel(0, {.delayAfterRelease = 1, .animationInDuration = 2, .animationOutDuration = 0.5f});
    const std::string second = game->Texts()[1];
    const Vector3 rest = game->PenDefaultPosition();
    Sign();
    ASSERT_NE(PenAt(), rest) << "the pen did not follow the finger";
    // From here on, frames of 0.25 s. Each wait adds up the frame time of every frame it is
    // tested in, the frame it begins in included: the short release frame and four more make the
    // 1 s before "out"; the "out" frame and seven more the 2 s before "in"; the "in" frame and one
    // more the 0.5 s after it.
    dt = 0.25f;
    // -1 stands for not seen yet; each value keeps the first frame in which its change shows.
    int penBack = -1, textIn = -1, end = -1;
    for (int frame = 1; frame <= 20; ++frame) {
        Frame();
        if (penBack < 0 && PenAt() == rest) penBack = frame;
        if (textIn < 0 && PaperText() == second) textIn = frame;
        if (end < 0 && !game->IsSwitching()) end = frame;
    }
    // The release frame of 1/64 s and three frames of 0.25 s give 0.766 s, still short of 1 s; the
    // fourth brings 1.016 s. The later waits are exact sums: 8 x 0.25 is 2 s and 2 x 0.25 is 0.5
    // s, each reached on the frame that equals it.
    EXPECT_EQ(penBack, 4);
    EXPECT_EQ(textIn, 4 + 7);
    EXPECT_EQ(end, 4 + 7 + 1);
}

// The dots are counted from numProposals but the papers from the texts drawn, so here three dots
// stand against two papers and the win must follow the papers.
TEST_F(SigningLevel, FewerProposalsThanPapersShowsThemAllAndWinsAfterTheLast) {
    BootLevel(0, {.numProposals = 3, .proposals = {"Only", "Two"}});
    ASSERT_EQ(game->Texts().size(), 2u);
    EXPECT_EQ(dots->Dots().size(), 3u);
    Sign();
    ASSERT_TRUE(FinishSwitch());
    Sign();
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(FinishedDots(), 2) << "the third dot stays unfilled";
}

TEST_F(SigningLevel, TheSameVariationShowsTheSameTextsInTheSameOrder) {
    BootLevel(0);
    std::vector<std::vector<std::string>> seen;
    for (std::int32_t variation : {0, 1, 2, 3, 2}) {
        // InitTexts is called again on the running game, so each call must replace the earlier
        // texts and put the first new one on the paper.
        game->InitTexts(LevelLoaded("Level", variation, 0, variation));
        seen.push_back(game->Texts());
        EXPECT_EQ(PaperText(), game->Texts()[0]);
    }
    // Entries 2 and 4 both come from variation 2, with variation 3 drawn between them, so nothing
    // may carry over from one draw to the next.
    EXPECT_EQ(seen[2], seen[4]);
    // Two variations may happen to draw alike, so it is enough that one of the other three differs
    // from the first.
    bool anyDiffers = false;
    for (int i = 1; i < 4; ++i) anyDiffers = anyDiffers || seen[i] != seen[0];
    EXPECT_TRUE(anyDiffers) << "four variations all drew the same papers";
}

TEST_F(SigningLevel, SamplesOffThePaperNeitherMoveThePenNorDrawButTheDragStillSignsIt) {
    BootLevel(0);
    const Vector3 rest = PenAt();
    // Begins on the sheet, leaves it at once and ends far off it.
    Drag({{250, 540}, {100, 300}, {80, 200}, {60, 150}});
    EXPECT_EQ(PenAt(), rest);
    EXPECT_TRUE(Blank());
    // Signing depends on the drag having ended and not on ink, so an unmarked paper counts too.
    EXPECT_EQ(FinishedDots(), 1);
}

// The finger is never lifted, so no switch begins and nothing brings the pen back to its rest
// between the checks.
TEST_F(SigningLevel, ThePenFollowsTheFingerOnThePaper) {
    BootLevel(0);
    Pointer(Engine::Input::PointerPhase::Down, {300, 600});
    Frame();
    Pointer(Engine::Input::PointerPhase::Move, {330, 610});
    Frame();
    EXPECT_EQ(PenAt(), Vector3(330, 610, 0));
    Pointer(Engine::Input::PointerPhase::Move, {340, 700});
    Frame();
    EXPECT_EQ(PenAt(), Vector3(340, 700, 0));
}

namespace {
// Each case spoils one setting and keeps the other defaults, so the error can have one cause.
// `name` ends up in the test's name and must be letters, digits or underscores and unique in the
// suite.
struct BadSigningSetting {
    const char* name;
    Authored authored;
    const char* field;
};
class SigningAuthoring : public SigningLevel, public ::testing::WithParamInterface<BadSigningSetting> {};
}  // namespace

TEST_P(SigningAuthoring, ASettingThatCannotWorkFailsTheLevelLoadNamingTheField) {
    const BadSigningSetting& bad = GetParam();
    try {
        BootLevel(0, bad.authored);
        // FAIL returns from the test and throws nothing, so the catch below can't swallow it. An
        // exception of an unrelated type is reported by the test framework as a failure.
        FAIL() << "the level loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), bad.field);
    }
}

// NaN is the case a plain check for values below zero lets through, since every ordered comparison
// with NaN is false.
INSTANTIATE_TEST_SUITE_P(
    Settings, SigningAuthoring,
    ::testing::Values(
        BadSigningSetting{"NoPaper", {.withPaper = false}, "SigningPapersGameView.paperView"},
        BadSigningSetting{"NoDots", {.withProgress = false}, "SigningPapersGameView.progressView"},
        BadSigningSetting{"NoPapers", {.numProposals = 0}, "SigningPapersGameView.numProposals"},
        BadSigningSetting{"NoTexts", {.proposals = {}}, "SigningPapersGameView.proposals"},
        BadSigningSetting{
            "NegativeDelay", {.delayAfterRelease = -1}, "SigningPapersGameView.delayAfterRelease"},
        BadSigningSetting{
            "NaNOut", {.animationOutDuration = std::nanf("")}, "SigningPapersGameView.animationOutDuration"}),
    [](const auto& info) { return std::string(info.param.name); });
