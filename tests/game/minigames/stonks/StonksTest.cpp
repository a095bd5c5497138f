// The stock-chart level: the start arrangement, the turn-over rules and their outcome, the strips
// cut from the picture, the turn animation, and authored settings refused when the level loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/minigames/stonks/StonksModule.h"
#include "game/minigames/stonks/StonksPuzzleGame.h"
#include "game/minigames/stonks/StonksPuzzleGameView.h"
#include "game/minigames/stonks/StonksPuzzleSegmentView.h"
#include "tests/game/minigames/LevelWorld.h"

using Engine::GameObject;

namespace {

// Copies the states out as values, true for upside down, so a test can hold a layout from before a
// call against the one after it.
std::vector<bool> Arrangement(const StonksPuzzleGame& game) {
    std::vector<bool> out;
    for (int i = 0; i < game.NumSegments(); ++i) out.push_back(game.GetSegment(i));
    return out;
}

int CountFlipped(const std::vector<bool>& segments) {
    int n = 0;
    for (bool f : segments) n += f ? 1 : 0;
    return n;
}

// The defaults describe a level that loads, so a test names just the setting it changes.
// Designated initializers must follow the declaration order, which matters when fields are added
// or moved.
struct Authored {
    int numSegments = 4;
    float flipDuration = 0.5f;
    int numTextures = 2;
    bool withGame = true;
};

// The level as a scene authors it: the puzzle, its view with two pictures, a canvas parent for
// the strips and a strip template (button over an image) in the template scene.
class StonksLevel : public LevelWorld {
  protected:
    // Builds the strip template first, because the view made inside the Boot callback points at
    // it. Afterwards game, view and chart are set, except that game stays null when withGame is
    // false.
    void BootLevel(std::int32_t stage, Authored authored = {}) {
        RegisterStonksModule();
        Engine::Content::Install(runtime);
        Engine::Scene& templates = runtime.TemplateScene();
        GameObject* strip = GameObject::CreateDormant("Strip", templates, nullptr, true);
        GameObject* picture = GameObject::CreateDormant("Picture", templates, strip, true);
        auto* image = picture->AddComponent<Engine::UI::Image>();
        auto* button = strip->AddComponent<Engine::UI::Button>();
        auto* segment = strip->AddComponent<StonksPuzzleSegmentView>();
        segment->image = image;
        segment->button = button;
        segment->flipDuration = authored.flipDuration;
        auto* sound = strip->AddComponent<Engine::AudioSource>();
        // Stays quiet until a turn starts it, so isPlaying() can tell a tap from mere creation.
        sound->playOnAwake = false;
        sound->clip = Engine::AudioClip::FromSamples(std::vector<float>(2 * 44100, 0.0f));  // a second
        segment->turnSound = sound;

        // The pictures are 60 and 120 wide, so the width of a strip shows which one it was cut
        // from: 20 or 40 with three strips. With numTextures 0 the list stays empty.
        for (int i = 0; i < authored.numTextures; ++i)
            pictures.push_back(std::make_shared<Engine::Texture2D>(60 + 60 * i, 20));
        Boot(stage, [=, this](Engine::Scene& s) {
            GameObject* canvas = GameObject::CreateDormant("Canvas", s, nullptr, true);
            chart = GameObject::CreateDormant("Chart", s, canvas, true);
            GameObject* object = GameObject::Create("Game", &s);
            if (authored.withGame) {
                game = object->AddComponent<StonksPuzzleGame>();
                game->numSegments = authored.numSegments;
            }
            view = object->AddComponent<StonksPuzzleGameView>();
            view->textures = pictures;
            view->segmentTemplate = segment;
            view->segmentParent = chart->transform();
        });
    }

    // A puzzle of its own beside an empty level, for the rules alone.
    StonksPuzzleGame* Standalone(int numSegments) {
        // Boots on the first call only, so a test can ask for many puzzles in one world. BootLevel
        // does not set booted_, so calling this after it would boot a second time; a test uses one
        // helper or the other.
        if (!booted_) Boot(0, [](Engine::Scene&) {});
        booted_ = true;
        auto* puzzle = GameObject::Create("Puzzle")->AddComponent<StonksPuzzleGame>();
        puzzle->numSegments = numSegments;
        return puzzle;
    }

    // Clicks strip i's button as a tap would.
    void Tap(int i) { view->SegmentViews()[static_cast<std::size_t>(i)]->button->Press(); }
    // 1 is upright, -1 is upside down, and a value between them means a turn under way.
    float YScale(int i) const {
        return view->SegmentViews()[static_cast<std::size_t>(i)]->image->transform()->localScale.y;
    }

    StonksPuzzleGame* game = nullptr;
    StonksPuzzleGameView* view = nullptr;
    GameObject* chart = nullptr;
    std::vector<std::shared_ptr<Engine::Texture2D>> pictures;

  private:
    bool booted_ = false;
};

// n / 2 rounds down, so an odd count has fewer strips upside down than upright: 5 gives 2 and 9
// gives 4.
TEST_F(StonksLevel, TheSmallerHalfStartsUpsideDownTheSameForTheSameVariation) {
    for (int n : {2, 3, 4, 5, 6, 9}) {
        for (int seed : {0, 1, 2, 3, 41}) {
            SCOPED_TRACE("numSegments " + std::to_string(n) + ", seed " + std::to_string(seed));
            StonksPuzzleGame* puzzle = Standalone(n);
            EXPECT_FALSE(puzzle->GetSegment(0));  // nothing drawn yet
            puzzle->Init(seed);
            std::vector<bool> first = Arrangement(*puzzle);
            EXPECT_EQ(CountFlipped(first), n / 2);
            EXPECT_TRUE(puzzle->IsInitialized());
            // This draw starts from a puzzle that is already arranged, so an equal result also
            // shows that the old layout does not leak into the new one.
            puzzle->Init(seed);
            EXPECT_EQ(Arrangement(*puzzle), first);
            EXPECT_FALSE(puzzle->GetSegment(-1));
            EXPECT_FALSE(puzzle->GetSegment(n));
        }
    }
}

TEST_F(StonksLevel, TheArrangementFollowsTheSeed) {
    // Over a few variations the upside-down strips move: the layout is drawn, not fixed.
    StonksPuzzleGame* puzzle = Standalone(6);
    std::vector<std::vector<bool>> seen;
    for (int seed = 0; seed < 4; ++seed) {
        puzzle->Init(seed);
        seen.push_back(Arrangement(*puzzle));
    }
    // One differing pair is enough. Two seeds may share a layout by chance, since three of six
    // strips upside down leaves just 20 layouts.
    EXPECT_TRUE(seen[0] != seen[1] || seen[1] != seen[2] || seen[2] != seen[3]);
}

// Two of the four strips start upside down: the first tap leaves one, the second leaves none and
// wins.
TEST_F(StonksLevel, TappingEachUpsideDownStripOnceWins) {
    BootLevel(3);
    ASSERT_TRUE(game->IsInitialized());
    ASSERT_EQ(view->SegmentViews().size(), 4u);
    std::vector<bool> start = Arrangement(*game);
    ASSERT_EQ(CountFlipped(start), 2);
    int last = -1;
    for (int i = 0; i < 4; ++i)
        if (start[static_cast<std::size_t>(i)]) Tap(last = i);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 0);
    EXPECT_FALSE(game->IsInitialized());
    EXPECT_EQ(CountFlipped(Arrangement(*game)), 0);
    // The last turn still plays; the buttons are gone, so taps no longer reach the puzzle.
    EXPECT_TRUE(view->SegmentViews()[static_cast<std::size_t>(last)]->IsTurning());
    Frame();
    for (auto& strip : view->SegmentViews()) EXPECT_FALSE(strip->button);
    // Calls the puzzle directly, past the missing button, to show that the puzzle itself ignores
    // turns once it has ended. Otherwise strip 0 would now be upside down.
    game->ToggleSegment(0);
    EXPECT_FALSE(game->GetSegment(0));
    EXPECT_EQ(wins, 1);
}

// Two of four start upside down, so the first tap makes three and play goes on, while the second
// makes four and loses.
TEST_F(StonksLevel, TurningTheUprightStripsLosesOnlyWhenAllAreUpsideDown) {
    BootLevel(0);
    std::vector<bool> start = Arrangement(*game);
    std::vector<int> upright;
    for (int i = 0; i < 4; ++i)
        if (!start[static_cast<std::size_t>(i)]) upright.push_back(i);
    ASSERT_EQ(upright.size(), 2u);
    Tap(upright[0]);
    EXPECT_EQ(losses, 0);
    EXPECT_TRUE(game->IsInitialized());
    Tap(upright[1]);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
    EXPECT_FALSE(game->IsInitialized());
    // This strip is upside down by now, so a toggle that got through would set it upright and
    // GetSegment would return false.
    game->ToggleSegment(upright[0]);
    EXPECT_TRUE(game->GetSegment(upright[0]));
    EXPECT_EQ(losses, 1);
}

TEST_F(StonksLevel, ASecondTapTurnsBackFromWhereTheFirstTurnHadGot) {
    // Turns of 1 s in frames of 0.25 s; the scheduler tests a new wait at once, so each tap
    // shows its first quarter in the frame it comes in.
    BootLevel(1, {.flipDuration = 1});
    // Finds an upright strip, which exists because two of the four are. Turning it makes three
    // upside down and turning it back makes two, so neither tap ends the level.
    int i = 0;
    while (game->GetSegment(i)) ++i;
    ASSERT_EQ(YScale(i), 1.0f);
    StonksPuzzleSegmentView* strip = view->SegmentViews()[static_cast<std::size_t>(i)].get();
    EXPECT_FALSE(strip->turnSound->isPlaying());
    Tap(i);
    EXPECT_TRUE(strip->turnSound->isPlaying());  // heard in the frame of the tap
    EXPECT_TRUE(game->GetSegment(i));
    // A quarter of the way from 1 to -1: 1 - 2 * 0.25 = 0.5.
    EXPECT_FLOAT_EQ(YScale(i), 0.5f);
    Frame();
    EXPECT_FLOAT_EQ(YScale(i), 0.0f);  // half-way from 1 to -1
    Tap(i);                            // back, from 0, again over the full second
    EXPECT_FALSE(game->GetSegment(i));
    // The way back is only from 0 to 1 but still takes a full second, so each frame adds 0.25
    // where the first turn moved by 0.5.
    EXPECT_FLOAT_EQ(YScale(i), 0.25f);
    Frames(2);
    EXPECT_FLOAT_EQ(YScale(i), 0.75f);
    Frame();
    EXPECT_FLOAT_EQ(YScale(i), 1.0f);
    // The scale is already final here; the turn gets one more frame before it must count as ended.
    Frame();
    EXPECT_FALSE(view->SegmentViews()[static_cast<std::size_t>(i)]->IsTurning());
}

TEST_F(StonksLevel, StripsAreCutSideBySideFromOnePictureAndShowTheirStateAtOnce) {
    BootLevel(2, {.numSegments = 3});
    const auto& picture = view->Picture();
    ASSERT_TRUE(picture == pictures[0] || picture == pictures[1]);
    // The cut is 20 or 40 wide. For strip 1 of the narrower picture the rect below is {20, 0, 20,
    // 20}.
    const float w = static_cast<float>(picture->width()) / 3;
    ASSERT_EQ(view->SegmentViews().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        StonksPuzzleSegmentView* strip = view->SegmentViews()[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(strip->gameObject()->parent(), chart);
        const auto& sprite = strip->image->sprite;
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->texture, picture);
        EXPECT_EQ(sprite->rect, (Engine::Rect{w * static_cast<float>(i), 0, w, 20}));
        EXPECT_EQ(sprite->pivot, Engine::Vector2(0, 0));
        // Strips are placed by anchors, as fractions of the parent's width: the middle one spans
        // 1/3 to 2/3, so together they cover the chart at any width.
        auto* rect = dynamic_cast<Engine::RectTransform*>(strip->transform());
        ASSERT_NE(rect, nullptr);
        EXPECT_FLOAT_EQ(rect->anchorMin.x, static_cast<float>(i) / 3);
        EXPECT_FLOAT_EQ(rect->anchorMax.x, static_cast<float>(i + 1) / 3);
        // No frame has passed since BootLevel, so the strip that starts upside down must show -1
        // straight away, without a turn.
        EXPECT_EQ(YScale(i), game->GetSegment(i) ? -1.0f : 1.0f);
        EXPECT_FALSE(strip->IsTurning());
    }
}

// 1 / 2 is 0, so nothing starts upside down and a single turn puts all strips upside down. Loading
// a level refuses this count, so the rule is tried on a standalone puzzle.
TEST_F(StonksLevel, OneStripStartsUprightAndItsFirstTapLoses) {
    StonksPuzzleGame* puzzle = Standalone(1);
    puzzle->Init(5);
    EXPECT_FALSE(puzzle->GetSegment(0));
    puzzle->ToggleSegment(0);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
}

TEST_F(StonksLevel, TogglesOutsideTheStripsAndBeforeTheDrawChangeNothing) {
    StonksPuzzleGame* puzzle = Standalone(4);
    puzzle->ToggleSegment(0);  // not drawn yet
    EXPECT_FALSE(puzzle->IsInitialized());
    puzzle->Init(2);
    std::vector<bool> start = Arrangement(*puzzle);
    int changes = 0;
    // Subscribed after Init, so anything the draw itself raises is not counted.
    puzzle->OnChanged.Add([&] { ++changes; });
    // The valid indices are 0 to 3, so -1 and 4 are the nearest misses on either side.
    for (int i : {-1, 4, 1000}) puzzle->ToggleSegment(i);
    EXPECT_EQ(Arrangement(*puzzle), start);
    EXPECT_EQ(changes, 0);
    puzzle->StopPlaying();
    puzzle->ToggleSegment(0);
    EXPECT_EQ(Arrangement(*puzzle), start);
}

TEST_F(StonksLevel, ZeroStripsAreAContentErrorNotAnEmptyLevel) {
    StonksPuzzleGame* puzzle = Standalone(0);
    try {
        puzzle->Init(0);
        FAIL() << "Init drew zero strips";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), "StonksPuzzleGame.numSegments");
    }
    EXPECT_FALSE(puzzle->IsInitialized());
}

TEST_F(StonksLevel, ASecondDrawReplacesTheStrips) {
    BootLevel(0);
    std::vector<GameObject*> first;
    for (auto& strip : view->SegmentViews()) first.push_back(strip->gameObject());
    game->Init(1);
    // Gives the replaced strips a frame to disappear. If they stayed, the chart would have eight
    // children instead of four.
    Frame();
    ASSERT_EQ(view->SegmentViews().size(), 4u);
    EXPECT_EQ(chart->children().size(), 4u);  // the old strips are gone
    for (int i = 0; i < 4; ++i) EXPECT_EQ(YScale(i), game->GetSegment(i) ? -1.0f : 1.0f);
}

TEST_F(StonksLevel, AViewWithoutAPuzzleFailsAtCreation) {
    try {
        BootLevel(0, {.withGame = false});
        FAIL() << "the level loaded";
    } catch (const Engine::MissingObjectError& e) {
        EXPECT_NE(std::string(e.what()).find("did not find a StonksPuzzleGame in scene"), std::string::npos)
            << e.what();
    }
}

// name becomes part of the test's name, where googletest accepts only letters, digits and
// underscores. field is what the load error has to name.
struct BadSetting {
    const char* name;
    Authored authored;
    const char* field;
};

class StonksAuthoring : public StonksLevel, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(StonksAuthoring, ASettingThatCannotWorkFailsTheLevelLoadNamingTheField) {
    const BadSetting& bad = GetParam();
    ExpectAuthoringError([&] { BootLevel(0, bad.authored); }, bad.field);
}

// Each case spoils one setting and keeps the other defaults. A bad flipDuration sits on the strip
// template, yet the error is expected to name the view's segmentTemplate field, which refers to
// that template.
INSTANTIATE_TEST_SUITE_P(
    Settings, StonksAuthoring,
    ::testing::Values(BadSetting{"ZeroStrips", {.numSegments = 0}, "StonksPuzzleGame.numSegments"},
                      BadSetting{"OneStrip", {.numSegments = 1}, "StonksPuzzleGame.numSegments"},
                      BadSetting{"NoPictures", {.numTextures = 0}, "StonksPuzzleGameView.textures"},
                      BadSetting{"InstantTurn", {.flipDuration = 0}, "StonksPuzzleGameView.segmentTemplate"},
                      BadSetting{
                          "BackwardsTurn", {.flipDuration = -1}, "StonksPuzzleGameView.segmentTemplate"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
