// The user interface without a graphics context: layout, ray casts, text layout, buttons,
// sliders and the triangles the widgets produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/PointerEvents.h"
#include "engine/input/ScreenRects.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphSet.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpriteSheet.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiSystem.h"
#include "tests/ModuleSetup.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterUiModule(); });

using namespace Engine;
using namespace Engine::UI;

namespace {

// Sets the screen for one test and puts 720x1280 back when it goes out of scope. Screen is shared
// by the whole program, and other tests state their positions in pixels of that size. Declare it
// before the Runtime: locals die in reverse order, so the runtime is gone before the size changes
// back.
struct ScreenSize {
    ScreenSize(int w, int h) { Screen::Set(w, h, 96); }
    ~ScreenSize() { Screen::Set(720, 1280, 96); }
};

// Makes a dormant object, so a test can add components, set their fields and hang children below
// it before Activate wakes the tree. The cast is unchecked and relies on the object having a
// RectTransform. Where both anchors are equal, size is the widget's own size; where they differ,
// it is added to the span between them.
GameObject* Widget(Scene& s, GameObject* parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                   Vector2 pivot, Vector2 position, Vector2 size) {
    auto* o = GameObject::CreateDormant(name, s, parent, true);
    auto* rt = static_cast<RectTransform*>(o->transform());
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

RectTransform* RT(GameObject* o) {
    return static_cast<RectTransform*>(o->transform());
}

// The root stretches over the whole screen through its anchors, with nothing added to its size. It
// comes back dormant: add the widgets first, then call Activate on it.
GameObject* MakeCanvas(Runtime& rt, Scene& s) {
    auto* c = Widget(s, nullptr, "Canvas", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    c->AddComponent<Canvas>();
    (void)rt;
    return c;
}

void Near(Vector2 a, Vector2 b, float eps = 0.01f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

// Gives the names front to back. Higher sort orders come first, and the sort is stable, so hits
// with equal orders keep the order in which Raycast reported them; a plain sort could swap them
// and make the expected lists unreliable.
std::vector<std::string> HitNames(Vector2 p) {
    std::vector<RaycastResult> hits;
    UiSystem::Raycast(p, hits);
    std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.sortOrder > b.sortOrder; });
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.gameObject->name());
    return names;
}

}  // namespace

// ------------------------------------------------------------------ layout

struct LayoutCase {
    // One screen size, the canvas scale it should give, and where the panel's two opposite corners
    // should land.
    int screenW, screenH;
    float scale;
    // On 720x1280 the top-right corner is (720 - 20, 1280 - 20) = (700, 1260), and 400x200 less
    // gives (300, 1060). At scale 1.5 the inset is 30 and the panel 600x300, so 1080x2340 gives
    // (1050, 2310) and (450, 2010).
    Vector2 panelBottomLeft, panelTopRight;  // screen pixels
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// A 400x200 panel anchored to the top-right corner with its pivot there, 20 px in from each
// edge; a stretched child 10 px inside it; a child with its pivot at the left centre.
TEST_P(Layout, AnchorsAndPivotsPlaceWidgetsInScreenPixels) {
    const LayoutCase& c = GetParam();
    ScreenSize screen(c.screenW, c.screenH);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    // Both anchors and the pivot are the parent's top-right corner, so the position is the gap
    // from that corner, negative to go inwards, and the size is the panel's own.
    auto* panel = Widget(s, canvas, "Panel", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {400, 200});
    // The anchors span the panel, so -20 is taken off its size: 380x180, which the centred pivot
    // spreads as 10 on each side.
    auto* inset = Widget(s, panel, "Inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    auto* left = Widget(s, panel, "Left", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {50, 40});
    rt.Activate(*canvas);

    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale);
    // Corner 0 is the bottom left and corner 2 the top right, with y growing upwards. The other
    // tests that read corners rely on the same order.
    auto corners = RectTransformUtility::GetScreenCorners(*RT(panel));
    Near(corners[0], c.panelBottomLeft);
    Near(corners[2], c.panelTopRight);

    auto in = RectTransformUtility::GetScreenCorners(*RT(inset));
    Near(in[0], c.panelBottomLeft + Vector2(10, 10) * c.scale);
    Near(in[2], c.panelTopRight - Vector2(10, 10) * c.scale);

    // The pivot is at the left edge, halfway up, so a 50x40 rectangle starts at x = 0 and y = -0.5
    // * 40 = -20. Scale plays no part here: the result is the same for both screens.
    Rect leftRect = RectTransformUtility::GetRect(*RT(left));
    EXPECT_EQ(leftRect, (Rect{0, -20, 50, 40})) << "local rect is relative to the pivot";
    auto l = RectTransformUtility::GetScreenCorners(*RT(left));
    // On the first screen the middle is (1060 + 1260) / 2 = 1160, so the child's bottom edge is at
    // 1140; on the second it is 2160 - 20 * 1.5 = 2130.
    float midY = (c.panelBottomLeft.y + c.panelTopRight.y) / 2;
    Near(l[0], {c.panelBottomLeft.x, midY - 20 * c.scale});
}

// 720x1280: the reference itself. 1080x2340 (a tall phone): x1.5 to fit the width, the canvas
// gets taller (1560 reference pixels) and top-anchored widgets stay at the top.
INSTANTIATE_TEST_SUITE_P(Screens, Layout,
                         ::testing::Values(LayoutCase{720, 1280, 1.0f, {300, 1060}, {700, 1260}},
                                           LayoutCase{1080, 2340, 1.5f, {450, 2010}, {1050, 2310}}));

TEST(Layout, ScreenPointMapsIntoATurnedAndScaledWidget) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* w = Widget(s, canvas, "W", {0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 300}, {100, 50});
    // The turn and the scale work about the pivot, which is the widget's centre and stays at (200,
    // 300). The 100x50 widget therefore covers 100 pixels across and 200 up the screen.
    RT(w)->localRotation = EulerDegrees({0, 0, 90});
    RT(w)->localScale = {2, 2, 1};
    rt.Activate(*canvas);
    Vector2 local;
    // 90 degrees anticlockwise: local +x points up the screen, doubled.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*RT(w), {200, 340}, nullptr, local));
    // The point is 40 pixels above the pivot; the scale of 2 makes that 20 units along local x.
    Near(local, {20, 0});
    // 90 pixels up is 45 local units, inside the half width of 50. The next point is 60 pixels to
    // the right, which is 30 units along local y, past the half height of 25. An untransformed
    // 100x50 rectangle would contain neither.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*RT(w), {200, 390}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*RT(w), {260, 300}));

    // A scale of zero flattens the widget, and its matrix has no inverse. The conversion must
    // report false rather than hand back a point made from a division by zero, even for a screen
    // point right on the pivot.
    RT(w)->localScale = {0, 0, 1};
    EXPECT_FALSE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*RT(w), {200, 300}, nullptr, local));
    auto* loose = GameObject::Create("NoCanvas", &s);
    (void)loose;
}

// ------------------------------------------------------------------ ray casts

TEST(UiRaycast, FrontToBackOnlyActiveWidgetsThatCatchInput) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* back = Widget(s, canvas, "Back", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    back->AddComponent<Image>();
    // Centred on a 720x1280 screen, the card covers x 260 to 460 and y 540 to 740. So (360, 640)
    // falls on both the card and Back, and (10, 10) on Back alone.
    auto* card = Widget(s, back, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    card->AddComponent<Image>();
    auto* label = Widget(s, card, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    label->AddComponent<Text>()->text = "hi";  // labels let input through
    // Glass, Hidden and Disabled are later siblings that cover the whole canvas, so each would
    // head the list if it caught input. They are left out for three different reasons: the
    // raycastTarget flag, an inactive object and a disabled component.
    auto* glass = Widget(s, canvas, "Glass", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    glass->AddComponent<Image>()->raycastTarget = false;
    auto* hidden = Widget(s, canvas, "Hidden", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    hidden->AddComponent<Image>();
    hidden->SetActive(false);
    auto* off = Widget(s, canvas, "Disabled", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    off->AddComponent<Image>()->SetEnabled(false);
    rt.Activate(*canvas);

    EXPECT_EQ(HitNames({360, 640}), (std::vector<std::string>{"Card", "Back"}));
    EXPECT_EQ(HitNames({10, 10}), (std::vector<std::string>{"Back"}));

    // A second canvas with a higher sorting order is in front of the first, whatever its place.
    auto* overlay = Widget(s, nullptr, "Overlay", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    overlay->AddComponent<Canvas>()->sortingOrder = 5;
    auto* fade = Widget(s, overlay, "Fade", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fade->AddComponent<Image>()->color = Color{0, 0, 0, 0};  // transparent, still blocks
    // The overlay is a root of its own, made after the first canvas woke, so it needs its own
    // Activate before it can be hit.
    rt.Activate(*overlay);
    EXPECT_EQ(HitNames({360, 640}).front(), "Fade");
    // The order is changed on a live canvas, with no tick before the next cast, so the cast has to
    // use the current value. The first canvas keeps its default order, and Fade drops behind all
    // its widgets.
    overlay->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(HitNames({360, 640}).back(), "Fade");

    std::vector<RaycastResult> hits;
    // The overlay still has sorting order -1 here, so the check covers a negative order too: it
    // must not push a hit below the base that separates UI from the 3-D scene.
    UiSystem::Raycast({360, 640}, hits);
    for (auto& h : hits) EXPECT_GE(h.sortOrder, UiSystem::kSortOrderBase) << "UI hits rank before 3-D hits";
}

TEST(UiRaycast, RegisteredWithTheEventSystem) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* w = Widget(s, canvas, "Target", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {50, 50});
    w->AddComponent<Image>();
    rt.Activate(*canvas);
    // Asks through EventSystem instead of UiSystem, so it passes only if the UI module has
    // registered its ray caster there. The target covers 100 to 150 on both axes. At (10, 10)
    // there is just the bare canvas, which carries no graphic and gives no hit.
    auto hits = EventSystem::RaycastAll({120, 120});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject, w);
    EXPECT_TRUE(EventSystem::RaycastAll({10, 10}).empty());
    // The rectangle lookup goes through EventSystem as well and may come back empty, hence the
    // assert before it is read.
    auto rect = EventSystem::ScreenRectOf(*w);
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, (Rect{100, 100, 50, 50}));
}

// ------------------------------------------------------------------ text

TEST(TextLayout, InlineSpriteSitsOnTheBaselineWithItsGlyph) {
    ASSERT_NE(FontAtlas::Get(FontFace::Regular, 32), nullptr) << "DejaVu Sans must be installed";
    SpriteSheet sheet;
    sheet.texture = std::make_shared<Texture2D>(256, 64);
    // Four columns and one row cut the 256x64 texture into square 64x64 cells. Index 2 therefore
    // starts at 2 / 4 = 0.5 across and is 1 / 4 = 0.25 wide.
    sheet.columns = 4;
    sheet.rows = 1;
    TextStyle style;
    style.fontSize = 32;
    style.sprites = &sheet;
    TextLayoutResult r = LayoutText("Cost <sprite=2> 40", style, {0, 0, 600, 100});

    ASSERT_EQ(r.lines.size(), 1u);
    std::vector<const LaidGlyph*> sprites;
    for (auto& g : r.glyphs)
        if (g.spriteIndex >= 0) sprites.push_back(&g);
    // Stops here when the count is wrong, since the next line takes the first element.
    ASSERT_EQ(sprites.size(), 1u);
    const LaidGlyph& s = *sprites[0];
    EXPECT_EQ(s.spriteIndex, 2);
    EXPECT_FLOAT_EQ(s.rect.y, r.lines[0].baseline) << "bottom on the baseline";
    EXPECT_NEAR(s.rect.height, r.ascent, 1e-3f) << "as tall as the line above the baseline";
    EXPECT_EQ(s.texture, sheet.texture.get());
    EXPECT_FLOAT_EQ(s.uv.x, 0.5f) << "third glyph of four";
    EXPECT_FLOAT_EQ(s.uv.width, 0.25f);
    // It stands between "Cost " and " 40".
    float costRight = 0, fortyLeft = 1e9f;
    // The shown text has one "t" and one "4", so they mark the right end of "Cost" and the left
    // end of "40". Were the tag laid out as letters, the "t" in "sprite" would move costRight and
    // the check would fail.
    for (auto& g : r.glyphs) {
        if (g.codePoint == U't') costRight = std::max(costRight, g.rect.x + g.rect.width);
        if (g.codePoint == U'4') fortyLeft = g.rect.x;
    }
    EXPECT_GT(s.rect.x, costRight);
    EXPECT_LT(s.rect.x + s.rect.width, fortyLeft);
    // Upper-left alignment: the first line's ascent touches the top of the box.
    EXPECT_NEAR(r.lines[0].baseline + r.ascent, 100, 1e-3f);
}

TEST(TextLayout, UnknownTagsAndMissingGlyphIndicesShowAsWritten) {
    SpriteSheet sheet;
    sheet.texture = std::make_shared<Texture2D>(64, 64);
    TextStyle style;
    style.sprites = &sheet;  // one glyph: index 0 only
    // The text given, the characters that should remain after parsing, and how many sprites come
    // out of it. A tag that is not understood has to stay in the text letter for letter.
    struct Case {
        const char* text;
        const char* shown;
        int sprites;
    };
    // A known tag with a bad value counts as unknown: sprite 1 is past the single glyph of the
    // sheet, and "red" is not a hex colour. Tags that are understood vanish from the text even
    // when nothing closes them or, as for the sprite, when they stand for a picture.
    for (Case c : {Case{"a<sprite=0>b", "ab", 1}, Case{"<sprite=1>", "<sprite=1>", 0},
                   Case{"<blink>x", "<blink>x", 0}, Case{"<b>bold</b>", "bold", 0},
                   Case{"<color=#FF0000>red</color>", "red", 0}, Case{"<color=red>x", "<color=red>x", 0},
                   Case{"x < y > z", "x < y > z", 0}, Case{"<sprite=", "<sprite=", 0}}) {
        std::u32string shown;
        int sprites = 0;
        // The text of all runs is joined, so the check does not depend on where the parser splits
        // it. A sprite is a run with an index of 0 or more, and it adds no characters to the
        // joined text.
        for (auto& run : ParseRichText(c.text, style)) {
            shown += run.text;
            sprites += run.spriteIndex >= 0;
        }
        std::u32string expected;
        // Each byte is widened to one code point, which works because every expected text in the
        // table is plain ASCII. Text beyond ASCII would need decoding.
        for (const char* p = c.shown; *p; ++p) expected.push_back(char32_t(*p));
        EXPECT_EQ(shown, expected) << c.text;
        EXPECT_EQ(sprites, c.sprites) << c.text;
    }
    auto runs = ParseRichText("a<color=#FF0000>b</color><b>c</b>", style);
    // The runs are the plain "a", the red "b" and the bold "c". Closing the colour must end it
    // before the bold run starts, or more pieces or other looks would come out.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].color, Color::FromHex("#FF0000"));
    EXPECT_TRUE(runs[2].bold);
}

TEST(TextLayout, WrapsAtSpacesBreaksLinesAndAligns) {
    TextStyle style;
    style.fontSize = 20;
    style.alignment = TextAnchor::MiddleCenter;
    // The word is measured first, in a box wide enough not to wrap it, and the boxes below are
    // multiples of that width. The test then does not depend on the font's exact measures.
    TextLayoutResult one = LayoutText("word", style, {0, 0, 1000, 100});
    float wordWidth = one.lines[0].width;
    ASSERT_GT(wordWidth, 0);
    // Room for two words but not three: "word word" / "word", then a forced break.
    TextLayoutResult r = LayoutText("word word word\nend", style, {0, 0, wordWidth * 2.6f, 400});
    // At 2.6 word widths two words and a space fit, but a third word does not. The lines are "word
    // word", "word" and "end", the last from the newline.
    ASSERT_EQ(r.lines.size(), 3u);
    // The second line is as wide as the bare word: the space at which the text wrapped is not
    // carried over into its width.
    EXPECT_NEAR(r.lines[1].width, wordWidth, 0.5f);
    EXPECT_NEAR(r.lines[0].baseline - r.lines[1].baseline, r.lineHeight, 1e-3f);
    for (auto& l : r.lines) EXPECT_NEAR(l.left + l.width / 2, wordWidth * 1.3f, 0.5f) << "centred";
    // The block runs from the first baseline plus the ascent down to the last baseline plus the
    // descent. The descent is added because it is negative, lying below the baseline. In a box 400
    // high the middle must be at 200.
    float blockMid = (r.lines[0].baseline + r.ascent + r.lines[2].baseline + r.descent) / 2;
    EXPECT_NEAR(blockMid, 200, 1.0f) << "the block is centred vertically";

    // A word longer than the box is broken inside it rather than overflowing.
    TextLayoutResult longWord = LayoutText("wordwordword", style, {0, 0, wordWidth * 1.5f, 100});
    // Three words without a space need three word widths and the box has 1.5, so at least two
    // lines are needed. The exact number depends on where the letters happen to break.
    EXPECT_GE(longWord.lines.size(), 2u);
    for (auto& l : longWord.lines) EXPECT_LE(l.width, wordWidth * 1.5f + 0.01f);

    // With wrapping off the text stays on one line, though the box has room for just one of its
    // three words.
    style.wordWrap = false;
    EXPECT_EQ(LayoutText("word word word", style, {0, 0, wordWidth, 100}).lines.size(), 1u);
}

namespace {

// Two layouts place the same glyphs with the same looks.
void ExpectSameLayout(const TextLayoutResult& a, const TextLayoutResult& b, const std::string& what) {
    // A failed assert leaves this helper but not the test that called it. Both counts must match
    // before the loop, which indexes the two glyph lists with the same number. The comparisons are
    // exact, without a tolerance, because both layouts come from the same inputs.
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << what;
    ASSERT_EQ(a.lines.size(), b.lines.size()) << what;
    for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
        EXPECT_EQ(a.glyphs[i].rect, b.glyphs[i].rect) << what << ", glyph " << i;
        EXPECT_EQ(a.glyphs[i].uv, b.glyphs[i].uv) << what << ", glyph " << i;
        EXPECT_EQ(a.glyphs[i].color, b.glyphs[i].color) << what << ", glyph " << i;
        EXPECT_EQ(a.glyphs[i].texture, b.glyphs[i].texture) << what << ", glyph " << i;
    }
}

}  // namespace

TEST(TextLayoutCache, LaysOutAgainExactlyWhenSomethingThatShapesTheTextChanges) {
    SpriteSheet sheet;
    sheet.texture = std::make_shared<Texture2D>(64, 64);
    // The text holds something for each input to act on: a kerning pair in bold, a colour, a
    // sprite tag, and enough words to wrap in a box 200 wide.
    std::string text = "Wave <b>AV</b> <color=#FF0000>To</color> <sprite=0> wrap me";
    TextStyle style;
    style.fontSize = 28;
    Rect box{0, 0, 200, 120};
    float scale = 1;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps add up: each changes the locals through its captured references and leaves them
    // changed for the next. Their order matters, since rich text is switched off and comes back on
    // with the sprite sheet, whose tag is read as a tag only while it is on.
    const std::vector<Step> steps = {
        {"the text", [&] { text += "!"; }},
        {"the font size", [&] { style.fontSize = 30; }},
        {"the face", [&] { style.bold = true; }},
        {"the alignment", [&] { style.alignment = TextAnchor::LowerRight; }},
        {"word wrap", [&] { style.wordWrap = false; }},
        {"line spacing", [&] { style.lineSpacing = 1.5f; }},
        {"rich text", [&] { style.richText = false; }},
        {"the colour",
         [&] {
             style.color = Color{0, 0, 1, 0.5f};
         }},
        {"the sprite sheet", [&] { style.richText = true, style.sprites = &sheet; }},
        {"the box's width", [&] { box.width = 120; }},
        {"the box's place", [&] { box.x = 10; }},
        {"the pixel scale", [&] { scale = 2; }},
    };
    TextLayoutCache cache;
    cache.Get(text, style, box, scale);
    // The first Get on an empty cache must count as one layout, which gives the loop a known
    // start.
    ASSERT_EQ(cache.layoutCount(), 1);
    for (const Step& step : steps) {
        step.change();
        // The count is read after the change but before Get, so the rise of one belongs to this
        // Get. The second Get with equal inputs must not raise it again.
        const int before = cache.layoutCount();
        const TextLayoutResult& laid = cache.Get(text, style, box, scale);
        EXPECT_EQ(cache.layoutCount(), before + 1) << "a change of " << step.what << " lays out again";
        // The count shows that work was done; this shows that it was the right work. The result
        // must equal a layout made without any cache, so nothing from the previous inputs may
        // linger. The comparison is made before the next Get touches the cache.
        ExpectSameLayout(laid, LayoutText(text, style, box, scale), step.what);
        cache.Get(text, style, box, scale);
        EXPECT_EQ(cache.layoutCount(), before + 1)
            << "the same inputs again reuse the layout (" << step.what << ")";
    }
}

TEST(Text, ALabelKeepsItsLayoutUntilItsTextSizeRectangleOrScaleChanges) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* o = Widget(s, canvas, "Label", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 80});
    auto* label = o->AddComponent<Text>();
    label->text = "Keep them awake!";
    rt.Activate(*canvas);
    // Draws one frame's interface into a new list and returns a copy of its vertices, which
    // outlives the list. Drawing is what makes the label use its layout cache, so each call is one
    // chance to lay out again.
    auto draw = [] {
        DrawList2D list;
        UiSystem::BuildDrawList(list);
        return list.vertices();
    };
    const std::vector<Vertex2D> first = draw();
    ASSERT_FALSE(first.empty());
    const std::vector<Vertex2D> second = draw();
    // The count is still 1 after two draws, so neither waking the label nor the second draw did a
    // layout of its own.
    EXPECT_EQ(label->layoutCache().layoutCount(), 1) << "an unchanged label is laid out once";
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i].position, first[i].position);

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // Each step changes one input on a live label: one letter fewer, a larger font, half the
    // width, and a screen of twice the size, which doubles the canvas scale. Nothing tells the
    // cache of the change; the next draw has to notice.
    const std::vector<Step> steps = {
        {"text", [&] { label->SetText("Keep them awake"); }},
        {"font size", [&] { label->fontSize = 40; }},
        {"rectangle",
         [&] {
             RT(o)->sizeDelta = {200, 80};
         }},
        {"canvas scale", [&] { Screen::Set(1440, 2560, 96); }},
    };
    for (const Step& step : steps) {
        // Drawing before the change settles the label, so the count taken next holds no layout
        // still owed from the previous step.
        const std::vector<Vertex2D> before = draw();
        const int layouts = label->layoutCache().layoutCount();
        step.change();
        const std::vector<Vertex2D> after = draw();
        EXPECT_EQ(label->layoutCache().layoutCount(), layouts + 1) << step.what;
        // A new text changes the number of vertices, while the other steps may just move them, so
        // either difference will do. The size is compared first.
        EXPECT_TRUE(after.size() != before.size() || after[0].position != before[0].position)
            << "the drawn glyphs follow the new " << step.what;
    }
    // The last step doubled the screen, and Screen outlives this runtime, so the usual size is put
    // back for the tests that follow.
    Screen::Set(720, 1280, 96);
}

TEST(Text, LoadingASceneBakesTheAtlasesOfItsLabelsActiveOrNot) {
    // Sizes no other test here uses, so that nothing has built them before.
    Runtime rt;
    // The scene is described in a function that runs when the scene loads, so the labels come into
    // being during the load. Making them directly in the test would not exercise the baking that
    // belongs to a load.
    rt.RegisterScene("Labels", [](Scene& s) {
        auto* canvas = Widget(s, nullptr, "Canvas", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        canvas->AddComponent<Canvas>();
        auto label = [&](GameObject* parent, const char* name, float size, bool bold, const char* text) {
            auto* t =
                Widget(s, parent, name, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {300, 60})->AddComponent<Text>();
            t->fontSize = size;
            t->bold = bold;
            t->text = text;
        };
        label(canvas, "Active", 37, false, "Level 5");
        auto* screen = Widget(s, canvas, "WonScreen", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0});
        // The screen is switched off while the scene is built, so its two labels do not become
        // active with the load. Their atlases can be there afterwards only if the load looks at
        // inactive labels too.
        screen->SetActive(false);
        label(screen, "Title", 39, true, "Well done");
        label(screen, "Reward", 41, false, "You earned <b>40</b>");
    });
    ASSERT_FALSE(FontAtlas::IsBuilt(FontFace::Regular, 37));
    rt.LoadScene("Labels", LoadSceneMode::Single);
    // LoadScene asks for the scene and this call carries the load out. There is no tick and no
    // draw before the checks, so the atlases they find come from the load and not from a first
    // frame.
    rt.ProcessPendingScenes();
    EXPECT_TRUE(FontAtlas::IsBuilt(FontFace::Regular, 37)) << "an active label";
    EXPECT_FALSE(FontAtlas::IsBuilt(FontFace::Bold, 37)) << "no bold face where no text is bold";
    EXPECT_TRUE(FontAtlas::IsBuilt(FontFace::Bold, 39)) << "a label under an inactive screen";
    EXPECT_TRUE(FontAtlas::IsBuilt(FontFace::Regular, 39))
        << "the regular face gives every label its metrics";
    EXPECT_TRUE(FontAtlas::IsBuilt(FontFace::Bold, 41)) << "a <b> tag needs the bold face";

    // Two frames follow, one before and one after the hidden screen is shown, and the number of
    // atlases must not move. Rasterising one in the middle of play would hold up the frame in
    // which the screen appears.
    const int built = FontAtlas::BuiltCount();
    rt.Tick(1 / 60.0f);
    FindFirstObjectByType<Canvas>()->gameObject()->Find("WonScreen")->SetActive(true);
    DrawList2D list;
    UiSystem::BuildDrawList(list);
    rt.Tick(1 / 60.0f);
    UiSystem::BuildDrawList(list);
    EXPECT_GT(list.vertices().size(), 0u);
    EXPECT_EQ(FontAtlas::BuiltCount(), built) << "showing the screen builds no atlas mid-frame";

    // A label made in a frame, outside any load, gets its atlas at its Awake.
    Canvas* canvas = FindFirstObjectByType<Canvas>();
    auto* made =
        Widget(*rt.ActiveScene(), canvas->gameObject(), "Made", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {300, 60});
    made->AddComponent<Text>()->fontSize = 43;  // dormant until activated
    // Atlases are kept by their size in screen pixels, so the font size has to go through the
    // canvas scale before it can be looked up.
    const int size = FontAtlas::AtlasPixelSize(43, canvas->scaleFactor());
    // Without this check the test could pass on an atlas that was already there; it shows that
    // Activate is what builds it.
    ASSERT_FALSE(FontAtlas::IsBuilt(FontFace::Regular, size));
    rt.Activate(*made);
    EXPECT_TRUE(FontAtlas::IsBuilt(FontFace::Regular, size));
}

// Atlases built side by side on worker threads hold the same pixels as one rasterised alone (as
// a texture that dropped its copy rasterises it again), and each is built once.
TEST(FontAtlas, PrebuildingSeveralAtOnceGivesWhatBuildingOneGives) {
    // The list holds Regular 15 twice, so four requests give three atlases. The count fits only if
    // none of the three has been built earlier in the same process; pick other sizes if another
    // test comes to use these.
    const int before = FontAtlas::BuiltCount();
    FontAtlas::Prebuild(
        {{FontFace::Regular, 15}, {FontFace::Bold, 15}, {FontFace::Regular, 61}, {FontFace::Regular, 15}});
    EXPECT_EQ(FontAtlas::BuiltCount(), before + 3);
    for (auto [face, size] :
         {std::pair{FontFace::Regular, 15}, {FontFace::Bold, 15}, {FontFace::Regular, 61}}) {
        ASSERT_TRUE(FontAtlas::IsBuilt(face, size));
        const FontAtlas* atlas = FontAtlas::Get(face, size);
        ASSERT_NE(atlas, nullptr);
        // The pixels are copied out before Uploaded drops the atlas's own copy. The second
        // GetAlpha8 then has nothing stored to return and must rasterise again on this thread,
        // which is what the parallel result is compared with.
        const std::vector<std::uint8_t> parallel = atlas->texture()->GetAlpha8();
        atlas->texture()->Uploaded();  // as the device does: the copy goes
        ASSERT_FALSE(atlas->texture()->hasCpuCopy());
        EXPECT_EQ(atlas->texture()->GetAlpha8(), parallel) << "size " << size;
        EXPECT_NE(atlas->Glyph(U'g'), nullptr);
    }
    FontAtlas::Prebuild({{FontFace::Bold, 15}});
    EXPECT_EQ(FontAtlas::BuiltCount(), before + 3) << "nothing built twice";
}

// Atlases are sized to their glyphs (not to a power of two) and trimmed to the rows they fill:
// at every size each glyph still has its own place in the texture, inside it.
TEST(FontAtlas, EveryGlyphHasItsPlaceAtEverySize) {
    // A sample of wide, narrow and descending letters, with accented and punctuation characters
    // from beyond ASCII. Each must belong to the default glyph set, because Glyph gives null for a
    // character outside the atlas's set.
    const std::u32string glyphs = U"!09AMQWgjy@~\u00E9\u00DF\u2014\u201C\u20AC";
    for (auto [face, size] : {std::pair{FontFace::Regular, 4},
                              {FontFace::Regular, 13},
                              {FontFace::Bold, 29},
                              {FontFace::Regular, 48},
                              {FontFace::Bold, 49},
                              {FontFace::Regular, 97},
                              {FontFace::Bold, 256}}) {
        const FontAtlas* atlas = FontAtlas::Get(face, size);
        ASSERT_NE(atlas, nullptr);
        const int w = atlas->texture()->width(), h = atlas->texture()->height();
        // The sides are widened to size_t before they are multiplied, so a large atlas cannot
        // overflow int and slip under the limit.
        EXPECT_LE(std::size_t(w) * std::size_t(h), std::size_t(4096) * 4096) << "size " << size;
        std::vector<Rect> placed;
        for (char32_t cp : glyphs) {
            const GlyphMetrics* g = atlas->Glyph(cp);
            ASSERT_NE(g, nullptr) << "size " << size << " code point " << std::uint32_t(cp);
            // Texture coordinates times the texture's size give pixels. More than half a pixel
            // each way means the glyph has a real area, even at size 4.
            EXPECT_GT(g->uv.width * w, 0.5f) << "size " << size << " code point " << std::uint32_t(cp);
            EXPECT_GT(g->uv.height * h, 0.5f) << "size " << size << " code point " << std::uint32_t(cp);
            EXPECT_GE(g->uv.x, 0.0f);
            EXPECT_GE(g->uv.y, 0.0f);
            EXPECT_LE(g->uv.x + g->uv.width, 1.0f + 1e-6f)
                << "size " << size << " code point " << std::uint32_t(cp);
            EXPECT_LE(g->uv.y + g->uv.height, 1.0f + 1e-6f)
                << "size " << size << " code point " << std::uint32_t(cp);
            // Two rectangles overlap when each starts before the other ends, on both axes. The
            // small slack lets neighbours share an edge despite rounding. Each glyph is compared
            // with those placed before it, which covers every pair once.
            for (const Rect& other : placed)
                EXPECT_FALSE(
                    g->uv.x < other.x + other.width - 1e-6f && other.x < g->uv.x + g->uv.width - 1e-6f &&
                    g->uv.y < other.y + other.height - 1e-6f && other.y < g->uv.y + g->uv.height - 1e-6f)
                    << "size " << size << ": code point " << std::uint32_t(cp) << " overlaps another";
            placed.push_back(g->uv);
        }
    }
}

// ------------------------------------------------------------------ glyph sets

TEST(GlyphSet, BasicLatinAndTheCharactersAsSortedMergedRanges) {
    struct Case {
        const char* characters;
        GlyphRanges want;
    };
    // Ranges include both ends and begin with Basic Latin, whatever the text holds. The third case
    // comes out sorted, with its repeated U+00E9 listed once. U+00A0 stays a range of its own
    // because 0x7F to 0x9F lie between it and 0x7E.
    for (const Case& c : std::vector<Case>{
             {"", {{0x20, 0x7E}}},
             {"abc~ ", {{0x20, 0x7E}}},  // inside Basic Latin
             {"\u20AC\u00E9\u00B7\u00E9", {{0x20, 0x7E}, {0xB7, 0xB7}, {0xE9, 0xE9}, {0x20AC, 0x20AC}}},
             {"\u00A2\u00A1\u00A3", {{0x20, 0x7E}, {0xA1, 0xA3}}},  // neighbours merge
             {"\u00A0", {{0x20, 0x7E}, {0xA0, 0xA0}}},
         }) {
        GlyphSet set;
        set.characters = c.characters;
        // The characters are set by hand here instead of being read from a content file, so
        // OnLoaded has to be called by hand too, before the ranges are read.
        set.OnLoaded();
        EXPECT_EQ(set.Ranges(), c.want) << c.characters;
    }
    struct Bad {
        const char* characters;
        const char* problem;
    };
    // The first text ends after the lead byte of a two-byte character, and 0xFF occurs nowhere in
    // UTF-8. The other three decode well but are control characters, which the message must name
    // by code point.
    for (const Bad& b : std::vector<Bad>{{"ab\xC3", "UTF-8"},
                                         {"\xFF", "UTF-8"},
                                         {"a\tb", "U+0009"},
                                         {"\u0085", "U+0085"},
                                         {"\x7F", "U+007F"}}) {
        GlyphSet set;
        set.assetPath = "fonts/Glyphs";
        set.characters = b.characters;
        try {
            set.OnLoaded();
            // Reached when OnLoaded accepts the text. The failure is recorded and the loop goes
            // on, so one run shows every text that was wrongly accepted.
            ADD_FAILURE() << "accepted " << b.problem;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.Field(), "characters");
            EXPECT_NE(e.Problem().find(b.problem), std::string::npos) << e.what();
        }
    }
}

namespace {
// A content root of its own holding fonts/Glyphs.json, first in the search; the game's after it.
struct GlyphRoot {
    std::string dir;
    // Filled in before the constructor's body runs, so it holds the roots as they were before
    // SetRoots replaces them. The destructor needs that list to put them back.
    std::vector<std::string> roots = Content::Roots();
    explicit GlyphRoot(const std::string& name, const std::string& glyphsJson) {
        // The process number in the name keeps test programs that run at the same time from
        // sharing a folder and deleting each other's file.
        dir = (std::filesystem::temp_directory_path() /
               ("oh-glyphs-" + name + "-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir + "/fonts");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before a runtime looks for it.
        std::ofstream(dir + "/fonts/Glyphs.json") << glyphsJson;
        std::vector<std::string> with{dir};
        // The old roots stay in the search behind the new one, so only fonts/Glyphs.json is
        // replaced and all other content is still found.
        with.insert(with.end(), roots.begin(), roots.end());
        Content::SetRoots(with);
    }
    // The search path is restored before the folder goes, so the roots do not name a folder that
    // no longer exists.
    ~GlyphRoot() {
        Content::SetRoots(roots);
        std::filesystem::remove_all(dir);
    }
};
}  // namespace

// The atlases of a runtime hold its content's set and nothing more, drawn "?" where a text has a
// character outside it; with no runtime (no content) they hold the default set. A set that cannot
// be read is named in the log, file and field, and the atlases fall back to the default set.
TEST(GlyphSet, TheAtlasesOfARuntimeHoldItsContentsSet) {
    // Fetched while no runtime exists, so it is built from the default set. The pointer is kept
    // for the whole test, as the measure for both blocks below.
    const FontAtlas* plain = FontAtlas::Get(FontFace::Regular, 31);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->Glyph(U'\u00E9'), nullptr) << "the default set is Latin-1";
    EXPECT_NE(plain->Glyph(U'\u2014'), nullptr);
    {
        // The root must be in place before the Runtime is made, so that the runtime finds this
        // file. At the end of the block the runtime goes first and the root after it.
        GlyphRoot root("small", R"({ "type": "GlyphSet", "characters": "\u00B7" })");
        Runtime rt;
        const FontAtlas* atlas = FontAtlas::Get(FontFace::Regular, 31);
        ASSERT_NE(atlas, nullptr);
        // Same face and size but another atlas: the glyph set is part of what tells atlases apart.
        // The default one is not replaced and its pointer is still used below.
        EXPECT_NE(atlas, plain);
        EXPECT_NE(atlas->Glyph(U'A'), nullptr);
        EXPECT_NE(atlas->Glyph(U'\u00B7'), nullptr);
        EXPECT_EQ(atlas->Glyph(U'\u00E9'), nullptr);
        EXPECT_LT(atlas->texture()->width() * atlas->texture()->height(),
                  plain->texture()->width() * plain->texture()->height() * 2 / 3)
            << "a third of the default set's glyphs take well under its room";
        EXPECT_EQ(FontAtlas::Get(FontFace::Regular, 31), atlas) << "built once per set";

        TextStyle style;
        style.fontSize = 31;
        TextLayoutResult layout = LayoutText("caf\u00E9 \u00B7", style, {0, 0, 400, 100});
        std::string drawn;
        for (const auto& g : layout.glyphs) drawn += g.codePoint < 128 ? char(g.codePoint) : '*';
        EXPECT_EQ(drawn, "caf? *") << "the missing letter is drawn as ?, the one in the set as itself";
    }
    {
        // The field holds a number where a text is wanted, so the set cannot be read.
        GlyphRoot root("broken", R"({ "type": "GlyphSet", "characters": 5 })");
        std::vector<std::string> lines;
        // The sink is in place before the runtime exists, so it catches the message whether the
        // set is read at start-up or at the first Get. The old sink goes back before the checks,
        // as this one writes to a local.
        auto old = Log::SetSink([&](std::string_view line) { lines.emplace_back(line); });
        Runtime rt;
        const FontAtlas* atlas = FontAtlas::Get(FontFace::Regular, 31);
        Log::SetSink(old);
        EXPECT_EQ(atlas, plain) << "the default set's atlas";
        // Exactly one line: the problem is reported once, and nothing else is logged along the
        // way.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Glyphs.json"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("characters"), std::string::npos) << lines[0];
    }
}

// Every character the game's content writes is in the game's set: a text that used one outside
// it would show "?" in its place.
TEST(GlyphSetContent, EveryCharacterInTheGamesContentIsInItsSet) {
    Runtime rt;
    const GlyphRanges& ranges = GlyphSet::ForContent();
    // Compares addresses, not contents. ForContent hands out the default set itself when the
    // content has none to offer, and the test would then check the wrong set.
    ASSERT_NE(&ranges, &GlyphSet::Default()) << "content fonts/Glyphs.json is the game's set";
    std::vector<std::string> missing;
    // Walks a JSON value of any depth and calls itself for the elements of arrays and objects,
    // which is why it is a std::function with a name. Only strings are checked; numbers and
    // booleans are passed over, and an object yields its values, not its keys.
    std::function<void(const Json&, const std::string&)> visit = [&](const Json& v, const std::string& file) {
        if (v.is_string()) {
            for (char32_t c : DecodeUtf8(v.get<std::string>())) {
                bool in = std::any_of(ranges.begin(), ranges.end(),
                                      [c](auto& r) { return r.first <= c && c <= r.second; });
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
                // A newline breaks the line and needs no glyph, so it may be missing from the set.
                if (!in && c != U'\n') missing.push_back(file + ": " + code);
            }
        } else if (v.is_structured()) {
            for (const Json& e : v) visit(e, file);
        }
    };
    int files = 0;
    // Reads the content folder of the source tree, every JSON file at any depth. Glyphs.json is
    // left out because its text is the set itself and says nothing about what the game writes.
    for (auto& entry : std::filesystem::recursive_directory_iterator(std::string(OH_SOURCE_DIR) + "/content"))
        if (entry.path().extension() == ".json" && entry.path().filename() != "Glyphs.json") {
            visit(Content::ReadJsonFile(entry.path().string()), entry.path().string());
            ++files;
        }
    // Guards against a walk that finds few files or none, which would leave the missing list empty
    // and let the test pass without checking anything.
    EXPECT_GT(files, 20);
    // The message, with its missing[0], is evaluated only when the check fails, and then the list
    // has at least one entry.
    EXPECT_TRUE(missing.empty()) << missing.size() << " characters missing, the first: " << missing[0];
}

// ------------------------------------------------------------------ buttons and sliders

TEST(Button, ClickCallsListenersInOrderOnlyWhileInteractable) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* o = Widget(s, canvas, "Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto* image = o->AddComponent<Image>();
    image->color = Color::FromHex("#FF7A59");
    auto* button = o->AddComponent<Button>();
    rt.Activate(*canvas);
    std::vector<int> calls;
    button->onClick.AddListener([&] { calls.push_back(1); });
    // The token is kept because a lambda cannot be compared with another; it is the handle by
    // which this one listener is removed later.
    auto token = button->onClick.AddListener([&] { calls.push_back(2); });

    PointerEventData e;
    button->OnPointerClick(e);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    // Takes out the second listener while the first stays, so the click after the button is
    // enabled again adds a single 1.
    button->onClick.RemoveListener(token);
    // Through the setter the look changes at once: the grey is checked with no tick in between.
    // Writing the field directly, as below, has to wait for the end of the frame.
    button->SetInteractable(false);
    button->OnPointerClick(e);
    button->Press();
    EXPECT_EQ(calls, (std::vector<int>{1, 2})) << "not interactable: no clicks";
    EXPECT_EQ(image->drawColor(), Color::FromHex("#B9B3C2")) << "greyed";
    button->OnPointerDown(e);
    EXPECT_FLOAT_EQ(button->visualScale(), 1.0f) << "a disabled button does not dip";

    button->interactable = true;  // set as a plain field: the look follows at the frame's end
    rt.Tick(1 / 60.0f);
    EXPECT_EQ(image->drawColor(), Color::FromHex("#FF7A59"));
    button->OnPointerClick(e);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));

    o->SetActive(false);
    button->Press();
    EXPECT_EQ(calls.size(), 3u) << "an inactive button ignores presses";
}

TEST(Button, PressedButtonDipsAndItsHitAreaFollows) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* o = Widget(s, canvas, "Button", {0, 0}, {0, 0}, {0.5f, 0.5f}, {300, 300}, {200, 100});
    o->AddComponent<Image>();
    auto* button = o->AddComponent<Button>();
    rt.Activate(*canvas);
    PointerEventData e;
    e.pointerId = 3;
    button->OnPointerDown(e);
    EXPECT_TRUE(button->isPressed());
    auto c = RectTransformUtility::GetScreenCorners(*RT(o));
    // Pressed, the button shrinks to 95% about its centre: 200x100 becomes 190x95, so the corner
    // moves to (300 - 95, 300 - 47.5) = (205, 252.5). The corners come from the transform, so ray
    // casts see the smaller button too.
    Near(c[0], {300 - 95, 300 - 47.5f});
    EXPECT_NE(button->GetComponent<Image>()->drawColor(), Color{}) << "pressed tint";
    PointerEventData other;
    // The button remembers the pointer that pressed it, number 3, and lets go just for that one.
    // Otherwise a second finger lifted elsewhere would end the press.
    other.pointerId = 4;
    button->OnPointerUp(other);
    EXPECT_TRUE(button->isPressed()) << "another finger's release leaves it pressed";
    button->OnPointerUp(e);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->GetComponent<Image>()->drawColor(), Color{});
}

TEST(Button, ListenerBoundToAnOwnerStopsWithIt) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* button = GameObject::Create("B", &s)->AddComponent<Button>();
    auto* owner = GameObject::Create("Owner", &s)->AddComponent<Image>();
    int calls = 0;
    // Naming an owner ties the listener's life to it, so nobody has to keep a token or remove the
    // listener by hand.
    button->onClick.AddListener(owner, [&] { ++calls; });
    button->Press();
    Destroy(owner->gameObject());
    // The tick lets the destruction take effect before the second press. The count must then stay
    // at the 1 from the first press.
    rt.Tick(1 / 60.0f);
    button->Press();
    EXPECT_EQ(calls, 1);
}

TEST(Slider, DragMovesTheValueAndTheHandle) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* o = Widget(s, canvas, "Slider", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 40});
    auto* area = Widget(s, o, "Area", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The handle's two x anchors are equal and move together along the area as the value changes.
    // Its y anchors span the area's height, so its size of 0 there means full height.
    auto* handle = Widget(s, area, "Handle", {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {20, 0});
    auto* fill = Widget(s, o, "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* slider = o->AddComponent<Slider>();
    slider->handleRect = RT(handle);
    slider->fillRect = RT(fill);
    rt.Activate(*canvas);
    std::vector<float> seen;
    slider->onValueChanged.Add([&](float v) { seen.push_back(v); });

    PointerEventData e;
    // The slider starts at x = 100 and is 400 wide, so 200 gives (200 - 100) / 400 = 0.25. At 900
    // the sum gives 2, which is held to the maximum of 1.
    e.position = {200, 120};  // a quarter along
    slider->OnPointerDown(e);
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    e.position = {900, 120};  // past the end
    slider->OnDrag(e);
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f}));

    slider->value = 0.5f;  // set directly: visuals follow at the frame's end
    rt.Tick(1 / 60.0f);
    EXPECT_FLOAT_EQ(RT(handle)->anchorMin.x, 0.5f);
    EXPECT_FLOAT_EQ(RT(fill)->anchorMax.x, 0.5f);
    // Half of 400 from x = 100 puts the handle's centre at 300, measured as the middle of its left
    // and right edges.
    auto hc = RectTransformUtility::GetScreenCorners(*RT(handle));
    EXPECT_NEAR((hc[0].x + hc[2].x) / 2, 300, 0.01f);

    slider->interactable = false;
    // This point is the very start of the slider and would set the value to 0, so a value still at
    // 0.5 shows that the drag was ignored.
    e.position = {100, 120};
    slider->OnDrag(e);
    EXPECT_FLOAT_EQ(slider->value, 0.5f);
    slider->wholeNumbers = true;
    slider->maxValue = 10;
    // SetValue works although the slider is not interactable: that flag stops pointers, not code.
    // With whole numbers 3.4 is rounded to 3.
    slider->SetValue(3.4f);
    EXPECT_FLOAT_EQ(slider->value, 3.0f);
}

// ------------------------------------------------------------------ drawing

TEST(UiDraw, FilledImageDrawsItsShareAndHierarchyOrderIsDrawOrder) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* bar = Widget(s, canvas, "Bar", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 20});
    auto* img = bar->AddComponent<Image>();
    img->type = ImageType::Filled;
    img->fillAmount = 0.6f;
    img->color = Color{1, 0, 0, 1};
    auto* top = Widget(s, canvas, "Top", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
    top->AddComponent<RawImage>()->color = Color{0, 0, 1, 1};
    rt.Activate(*canvas);

    DrawList2D list;
    UiSystem::BuildDrawList(list);
    // Each widget is one quad of four vertices. The bar, the first sibling, owns vertices 0 to 3,
    // and Top owns 4 to 7.
    ASSERT_EQ(list.vertices().size(), 8u);
    float maxX = 0;
    for (int i = 0; i < 4; ++i) maxX = std::max(maxX, list.vertices()[i].position.x);
    EXPECT_FLOAT_EQ(maxX, 100 + 200 * 0.6f);
    EXPECT_EQ(list.vertices()[4].color, (Color{0, 0, 1, 1})) << "the later sibling is drawn after";

    // Origin 1 fills from the right edge at 300, so a quarter of 200 leaves 50 pixels, from 250 to
    // 300.
    img->fillOrigin = 1;
    img->fillAmount = 0.25f;
    // Start again from an empty list, so that vertices 0 to 3 are those of the bar as it is now.
    list.Clear();
    UiSystem::BuildDrawList(list);
    float minX = 1e9f;
    for (int i = 0; i < 4; ++i) minX = std::min(minX, list.vertices()[i].position.x);
    EXPECT_FLOAT_EQ(minX, 300 - 50);

    img->fillAmount = 0;
    list.Clear();
    UiSystem::BuildDrawList(list);
    // These four vertices are Top's; the bar itself adds none, not even a quad without width.
    EXPECT_EQ(list.vertices().size(), 4u) << "an empty bar draws nothing";
}

TEST(UiDraw, SlicedSpriteKeepsItsCornersAtTheirSize) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    auto* panel = Widget(s, canvas, "Panel", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {300, 100});
    auto* img = panel->AddComponent<Image>();
    img->cornerRadius = 28;
    rt.Activate(*canvas);
    DrawList2D list;
    UiSystem::BuildDrawList(list);
    // Nine quads, three by three: four corners, four edges and the middle. Only the edges and the
    // middle stretch with the panel.
    ASSERT_EQ(list.vertices().size(), 9u * 4);
    // The first piece is the bottom-left corner: 28 x 28 reference pixels.
    Vector2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 4; ++i)
        lo = glm::min(lo, list.vertices()[i].position), hi = glm::max(hi, list.vertices()[i].position);
    Near(hi - lo, {28, 28});
    // Too small for both corners: the corners shrink to fit.
    RT(panel)->sizeDelta = {40, 40};
    list.Clear();
    UiSystem::BuildDrawList(list);
    lo = Vector2(1e9f), hi = Vector2(-1e9f);
    for (int i = 0; i < 4; ++i)
        lo = glm::min(lo, list.vertices()[i].position), hi = glm::max(hi, list.vertices()[i].position);
    // Two corners of 28 need 56 but the panel has 40, so each gets half of it, 20. Left at 28 they
    // would overlap.
    Near(hi - lo, {20, 20});
}

// What cannot change a pixel adds no quad, while the ray cast still sees it (a faded-out overlay
// keeps catching taps).
TEST(UiDraw, InvisibleAndOffScreenWidgetsAddNothingButStillCatchPointers) {
    ScreenSize screen(720, 1280);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* canvas = MakeCanvas(rt, s);
    struct Case {
        const char* name;
        // The position is the widget's bottom-left corner, since its anchors and pivot are all
        // zero, so each rectangle can be read straight off in screen pixels.
        Vector2 position, size;
        float alpha;
        bool drawn;
    };
    // Touching an edge is not enough to be drawn: from -50 with a width of 50 a widget ends at 0,
    // and one starting at 720 or 1280 begins where the screen ends. From -40, 10 pixels remain
    // visible. An alpha of 0.01 is faint but still counts as drawn.
    const Case cases[] = {
        {"Visible", {10, 10}, {50, 50}, 1, true},         {"Faint", {10, 10}, {50, 50}, 0.01f, true},
        {"Transparent", {10, 10}, {50, 50}, 0, false},    {"PartlyOnScreen", {-40, -40}, {50, 50}, 1, true},
        {"LeftOfScreen", {-50, 10}, {50, 50}, 1, false},  {"AboveScreen", {10, 1280}, {50, 50}, 1, false},
        {"RightOfScreen", {720, 10}, {50, 50}, 1, false}, {"NoArea", {10, 10}, {0, 50}, 1, false},
    };
    rt.Activate(*canvas);
    for (const Case& c : cases)
        for (bool raw : {false, true}) {
            auto* o = Widget(s, canvas, c.name, {0, 0}, {0, 0}, {0, 0}, c.position, c.size);
            // The two branches give different pointer types, so one is cast to the common base for
            // the conditional to compile.
            Graphic* g = raw ? static_cast<Graphic*>(o->AddComponent<RawImage>()) : o->AddComponent<Image>();
            g->color = Color{1, 0, 0, c.alpha};
            rt.Activate(*o);
            DrawList2D list;
            UiSystem::BuildDrawList(list);
            EXPECT_EQ(list.vertices().size(), c.drawn ? 4u : 0u) << c.name << (raw ? " raw" : " image");
            // Widgets are shown one at a time; left active, this one would add its vertices to the
            // count of the next case.
            o->SetActive(false);
        }
    auto* overlay = Widget(s, canvas, "Overlay", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    overlay->AddComponent<Image>()->color = Color{0, 0, 0, 0};
    // The overlay was added dormant after the canvas first woke, so the canvas is activated again
    // to wake it.
    rt.Activate(*canvas);
    DrawList2D list;
    UiSystem::BuildDrawList(list);
    EXPECT_TRUE(list.empty());
    // All the earlier widgets are inactive by now, so the overlay is the one hit, although it put
    // nothing in the draw list just above.
    EXPECT_EQ(HitNames({300, 300}), std::vector<std::string>{"Overlay"});
}

// ------------------------------------------------------------------ content

TEST(SpriteSheetContent, TheDefaultSheetIsTheGeneratedIconsAndBadGridsAreRefused) {
    // The default sheet is read from content, so the runtime has to exist before it is asked for.
    Runtime rt;
    auto sheet = SpriteSheet::Default();
    ASSERT_TRUE(sheet) << "content/art/icons.json from the art generator";
    EXPECT_EQ(sheet->glyphCount(), 4);
    EXPECT_FLOAT_EQ(sheet->glyphAspect(), 1.0f);
    // Four icons in one row: each is a quarter of the texture wide and the full height, so index 1
    // starts at 0.25.
    EXPECT_EQ(sheet->GlyphUv(1), (Rect{0.25f, 0, 0.25f, 1}));

    SpriteSheet bad;
    bad.assetPath = "art/bad";
    bad.texture = std::make_shared<Texture2D>(8, 8);
    // Each row breaks one rule and names the field to be blamed: no columns, no rows, and five
    // glyphs in a 2x2 grid that holds four.
    for (auto [columns, rows, count, field] :
         {std::tuple{0, 1, 0, "columns"}, std::tuple{1, 0, 0, "rows"}, std::tuple{2, 2, 5, "count"}}) {
        bad.columns = columns;
        bad.rows = rows;
        bad.count = count;
        try {
            bad.OnLoaded();
            FAIL() << field;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.Field(), field);
        }
    }
}
