// Generates the game's flat interface art into content/art: rounded rectangles for panels and
// buttons (9-sliced), a soft panel shadow, a circle, the inline icon sheet used by rich text
// (coin, star, tick, cross), a rounded frame, the coin and lock icons, the shop's item pictures
// (art/items), a small chart picture, the stock charts of the stock-chart level, the "Zzz" over a
// dozing worker and the sound switch's icons. Output is deterministic, so running it again only
// changes files when the drawing code changes.
//
//   oh_art [output folder]   (default: the repo's content/art)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Painter.h"
#include "engine/render/Texture2D.h"
#include "libs/Orv.Random/Generator.h"

using namespace Engine;

namespace {

std::string outDir;
int failures = 0;

void Save(const Texture2D& t, const std::string& name) {
    std::string path = outDir + "/" + name;
    if (!t.SavePng(path)) {
        std::fprintf(stderr, "oh_art: cannot write %s\n", path.c_str());
        ++failures;
    }
}

void WriteText(const std::string& name, const std::string& text) {
    std::ofstream out(outDir + "/" + name, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "oh_art: cannot write %s/%s\n", outDir.c_str(), name.c_str());
        ++failures;
    }
}

Color Hex(const char* hex) {
    return Color::FromHex(hex);
}

// Sprites are drawn at twice the reference size (pixelsPerUnit 200) so they stay sharp on
// high-density screens.
void RoundedRect() {
    const int radius = 56, side = 2 * radius + 4;
    Texture2D t(side, side);
    Painter::FillRoundedRect(t, {0, 0, float(side), float(side)}, float(radius), Hex("#FFFFFF"));
    Save(t, "rounded_rect.png");
    WriteText(
        "rounded_rect.json",
        "// White rounded rectangle, corner radius 28 reference pixels; tint it with the image colour.\n"
        "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/rounded_rect.png\"},\n"
        "  \"border\": [56, 56, 56, 56], \"pixelsPerUnit\": 200 }\n");
}

// A rounded frame (the rounded rectangle with its middle cut out), 9-sliced like it: the mark
// around the worn item in a shop panel.
void RoundedFrame() {
    const int radius = 56, side = 2 * radius + 4, thickness = 12;
    Texture2D outer(side, side), inner(side, side);
    Painter::FillRoundedRect(outer, {0, 0, float(side), float(side)}, float(radius), Hex("#FFFFFF"));
    Painter::FillRoundedRect(
        inner, {float(thickness), float(thickness), float(side - 2 * thickness), float(side - 2 * thickness)},
        float(radius - thickness), Hex("#FFFFFF"));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            Color c = outer.GetPixel(x, y);
            c.a = std::max(0.0f, c.a - inner.GetPixel(x, y).a);
            outer.SetPixel(x, y, c);
        }
    Save(outer, "rounded_frame.png");
    WriteText("rounded_frame.json",
              "// White rounded frame, corner radius 28 and 6 reference pixels thick; tint it with the image "
              "colour.\n"
              "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/rounded_frame.png\"},\n"
              "  \"border\": [56, 56, 56, 56], \"pixelsPerUnit\": 200 }\n");
}

void PanelShadow() {
    // A dark rounded rectangle blurred outwards: placed under a panel, a little larger and lower.
    const int radius = 56, blur = 24, pad = 2 * blur, inner = 2 * radius + 4, side = inner + 2 * pad;
    Texture2D t(side, side);
    Painter::FillRoundedRect(t, {float(pad), float(pad), float(inner), float(inner)}, float(radius),
                             Hex("#2E2A3A"));
    Painter::Blur(t, blur / 3);
    Save(t, "panel_shadow.png");
    int border = radius + pad;
    WriteText(
        "panel_shadow.json",
        "// Soft shadow for panels: the panel colour's 14 % shadow, 9-sliced. Size it 48 reference pixels\n"
        "// larger than the panel and tint its alpha.\n"
        "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/panel_shadow.png\"},\n"
        "  \"border\": [" +
            std::to_string(border) + ", " + std::to_string(border) + ", " + std::to_string(border) + ", " +
            std::to_string(border) + "], \"pixelsPerUnit\": 200 }\n");
}

void Circle() {
    Texture2D t(128, 128);
    Painter::FillCircle(t, {64, 64}, 63, Hex("#FFFFFF"));
    Save(t, "circle.png");
    WriteText(
        "circle.json",
        "// White disc; tint it with the image colour.\n"
        "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/circle.png\"}, \"pixelsPerUnit\": 200 }\n");
}

std::vector<Vector2> Star(Vector2 c, float outer, float inner) {
    std::vector<Vector2> pts;
    for (int i = 0; i < 10; ++i) {
        float a = 3.14159265f / 2 + i * 3.14159265f / 5;
        float r = i % 2 == 0 ? outer : inner;
        pts.push_back(c + Vector2(std::cos(a), std::sin(a)) * r);
    }
    return pts;
}

// A thick line as a quad.
std::vector<Vector2> Bar(Vector2 a, Vector2 b, float width) {
    Vector2 d = glm::normalize(b - a), n(-d.y * width / 2, d.x * width / 2);
    return {a + n, b + n, b - n, a - n};
}

// Coin: a rim, a face and an embossed bar; `s` scales the 96-pixel drawing.
void DrawCoin(Texture2D& t, Vector2 c, float s) {
    Painter::FillCircle(t, c, 44 * s, Hex("#E0A233"));
    Painter::FillCircle(t, c, 36 * s, Hex("#FFC54D"));
    Painter::FillRoundedRect(t, {c.x - 7 * s, c.y - 20 * s, 14 * s, 40 * s}, 7 * s, Hex("#E0A233"));
    Painter::FillCircle(t, c + Vector2(-17, 17) * s, 6 * s, Hex("#FFE3A3"));
}

void Icons() {
    // Four glyphs in a row, 96 pixels each: coin, star, tick, cross.
    const int cell = 96;
    Texture2D t(cell * 4, cell);
    Vector2 c0(cell / 2.0f, cell / 2.0f);
    DrawCoin(t, c0, 1);
    // Star.
    Vector2 c1 = c0 + Vector2(cell, 0);
    Painter::FillPolygon(t, Star(c1 + Vector2(0, -2), 44, 19), Hex("#FFC54D"));
    // Tick on a green disc.
    Vector2 c2 = c0 + Vector2(2 * cell, 0);
    Painter::FillCircle(t, c2, 44, Hex("#3DBE8B"));
    Painter::FillPolygon(t, Bar(c2 + Vector2(-20, 2), c2 + Vector2(-6, -13), 11), Hex("#FFFFFF"));
    Painter::FillPolygon(t, Bar(c2 + Vector2(-9, -13), c2 + Vector2(21, 17), 11), Hex("#FFFFFF"));
    // Cross on a red disc.
    Vector2 c3 = c0 + Vector2(3 * cell, 0);
    Painter::FillCircle(t, c3, 44, Hex("#E8505B"));
    Painter::FillPolygon(t, Bar(c3 + Vector2(-16, -16), c3 + Vector2(16, 16), 11), Hex("#FFFFFF"));
    Painter::FillPolygon(t, Bar(c3 + Vector2(-16, 16), c3 + Vector2(16, -16), 11), Hex("#FFFFFF"));
    Save(t, "icons.png");
    WriteText("icons.json",
              "// Inline glyphs for rich text, <sprite=N>: 0 coin, 1 star, 2 tick, 3 cross.\n"
              "{ \"type\": \"SpriteSheet\", \"texture\": {\"asset\": \"art/icons.png\"}, \"columns\": 4, "
              "\"rows\": 1 }\n");
}

// The shop buttons' icons: white shapes (tinted by the image colour) with cut-outs in the
// secondary colour they sit on.
void ShopIcons() {
    const Color white = Hex("#FFFFFF"), blue = Hex("#4C6FFF"), coral = Hex("#FF7A59");
    auto sprite = [](const std::string& name, const std::string& what) {
        WriteText(name + ".json", "// " + what + "\n{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/" +
                                      name + ".png\"}, \"pixelsPerUnit\": 96 }\n");
    };
    {
        // Watch: a band, a round face and two hands.
        Texture2D t(96, 96);
        Vector2 c(48, 48);
        Painter::FillRoundedRect(t, {34, 4, 28, 88}, 9, white);
        Painter::FillCircle(t, c, 31, white);
        Painter::FillCircle(t, c, 23, blue);
        Painter::FillPolygon(t, Bar(c, c + Vector2(0, 16), 5), white);
        Painter::FillPolygon(t, Bar(c, c + Vector2(12, -4), 5), white);
        Painter::FillCircle(t, c, 4, white);
        Save(t, "icon_watch.png");
        sprite("icon_watch", "Shop icon: a wrist watch.");
    }
    {
        // Suit: a jacket with a V neck and a tie.
        Texture2D t(96, 96);
        Painter::FillPolygon(t, {{14, 6}, {82, 6}, {82, 66}, {62, 86}, {34, 86}, {14, 66}}, white);
        Painter::FillPolygon(t, {{35, 86}, {48, 46}, {61, 86}}, blue);
        Painter::FillPolygon(t, {{44, 80}, {52, 80}, {55, 42}, {48, 32}, {41, 42}}, coral);
        Painter::FillCircle(t, {48, 22}, 3.5f, blue);
        Painter::FillCircle(t, {48, 12}, 3.5f, blue);
        Save(t, "icon_suit.png");
        sprite("icon_suit", "Shop icon: a suit jacket with a tie.");
    }
    {
        // Ring: a band with a cut gem on top.
        Texture2D t(96, 96);
        Vector2 c(48, 36);
        Painter::FillRing(t, c, 21, 31, white);
        Painter::FillPolygon(t, {{48, 92}, {66, 74}, {48, 56}, {30, 74}}, white);
        Painter::FillPolygon(t, {{48, 84}, {58, 74}, {48, 64}, {38, 74}}, blue);
        Save(t, "icon_ring.png");
        sprite("icon_ring", "Shop icon: a ring with a gem.");
    }
}

// A letter Z of three strokes, its lower-left corner at `at`.
void LetterZ(Texture2D& t, Vector2 at, float size, float width, const Color& color) {
    Vector2 tl = at + Vector2(0, size), tr = at + Vector2(size, size), br = at + Vector2(size, 0);
    Painter::FillPolygon(t, Bar(tl, tr, width), color);
    Painter::FillPolygon(t, Bar(tr - Vector2(width * 0.3f, 0), at + Vector2(width * 0.3f, 0), width), color);
    Painter::FillPolygon(t, Bar(at, br, width), color);
}

// The "Zzz" over a dozing worker: three letters climbing to the right, white with a dark rim so
// they read over any colour of the office.
void Zzz() {
    Texture2D t(192, 192);
    struct Letter {
        Vector2 at;
        float size;
    };
    const Letter letters[] = {{{18, 18}, 64}, {{92, 84}, 44}, {{142, 138}, 30}};
    for (const Letter& l : letters) LetterZ(t, l.at, l.size, l.size * 0.34f + 10, Hex("#2E2A3A"));
    for (const Letter& l : letters) LetterZ(t, l.at, l.size, l.size * 0.34f, Hex("#FFFFFF"));
    Save(t, "zzz.png");
    WriteText(
        "zzz.json",
        "// The sleep sign over a dozing worker: three white Zs with a dark rim.\n"
        "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/zzz.png\"}, \"pixelsPerUnit\": 200 }\n");
}

// The main menu's sound switch: a speaker with sound waves, and the same speaker crossed out.
void SoundIcons() {
    const Color white = Hex("#FFFFFF");
    auto speaker = [&](Texture2D& t) {
        Painter::FillRoundedRect(t, {10, 34, 20, 28}, 4, white);
        Painter::FillPolygon(t, {{24, 36}, {46, 16}, {46, 80}, {24, 60}}, white);
    };
    auto arc = [&](Texture2D& t, float radius) {
        const Vector2 c(46, 48);
        for (int i = -5; i < 5; ++i) {
            float a0 = i * 0.14f, a1 = (i + 1) * 0.14f;
            Painter::FillPolygon(t,
                                 Bar(c + Vector2(std::cos(a0), std::sin(a0)) * radius,
                                     c + Vector2(std::cos(a1), std::sin(a1)) * radius, 7),
                                 white);
        }
    };
    {
        Texture2D t(96, 96);
        speaker(t);
        arc(t, 18);
        arc(t, 34);
        Save(t, "icon_sound_on.png");
        WriteText("icon_sound_on.json",
                  "// Sound switch icon: sound is on.\n"
                  "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/icon_sound_on.png\"}, "
                  "\"pixelsPerUnit\": 96 }\n");
    }
    {
        Texture2D t(96, 96);
        speaker(t);
        Painter::FillPolygon(t, Bar({58, 32}, {86, 64}, 8), white);
        Painter::FillPolygon(t, Bar({58, 64}, {86, 32}, 8), white);
        Save(t, "icon_sound_off.png");
        WriteText("icon_sound_off.json",
                  "// Sound switch icon: sound is off.\n"
                  "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/icon_sound_off.png\"}, "
                  "\"pixelsPerUnit\": 96 }\n");
    }
}

// The coin as a picture of its own (the currency's icon beside balances and rewards), and the lock
// shown over shop entries the player cannot afford.
void CoinAndLock() {
    Texture2D coin(192, 192);
    DrawCoin(coin, {96, 96}, 2);
    Save(coin, "coin.png");
    WriteText(
        "coin.json",
        "// The coin: the icon of the game's currency.\n"
        "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/coin.png\"}, \"pixelsPerUnit\": 200 }\n");
    Texture2D lock(96, 96);
    Painter::FillRing(lock, {48, 56}, 14, 24, Hex("#FFFFFF"));
    Painter::FillRoundedRect(lock, {20, 8, 56, 46}, 10, Hex("#FFFFFF"));
    Painter::FillCircle(lock, {48, 34}, 7, Hex("#B9B3C2"));
    Painter::FillRoundedRect(lock, {45, 16, 6, 16}, 3, Hex("#B9B3C2"));
    Save(lock, "lock.png");
    WriteText(
        "lock.json",
        "// A padlock in white (tint it): shown over what the player cannot afford.\n"
        "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/lock.png\"}, \"pixelsPerUnit\": 96 }\n");
}

// The shop's item pictures, 192 pixels square, in full colour: watches, suits and rings.
struct WatchLook {
    const char* name;
    const char *band, *rim, *face, *hands;
    bool smart;
};
struct SuitLook {
    const char* name;
    const char *cloth, *shirt, *tie;  // tie "" for none
    bool bow, jacket;
};
struct RingLook {
    const char* name;
    const char *metal, *shade, *gem;  // gem "" for none
    float gemSize;
};

void ItemSprite(const std::string& name, const std::string& what) {
    WriteText("items/" + name + ".json",
              "// Shop picture: " + what + "\n{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/items/" +
                  name + ".png\"}, \"pixelsPerUnit\": 200 }\n");
}

void Watch(const WatchLook& w) {
    Texture2D t(192, 192);
    Vector2 c(96, 96);
    Painter::FillRoundedRect(t, {66, 6, 60, 180}, 18, Hex(w.band));
    if (w.smart) {
        Painter::FillRoundedRect(t, {40, 44, 112, 104}, 24, Hex(w.rim));
        Painter::FillRoundedRect(t, {52, 56, 88, 80}, 14, Hex(w.face));
        Painter::FillRoundedRect(t, {64, 104, 40, 12}, 6, Hex(w.hands));
        Painter::FillRoundedRect(t, {64, 86, 64, 10}, 5, Hex("#76A5AF"));
        Painter::FillRoundedRect(t, {64, 68, 28, 10}, 5, Hex(w.hands));
    } else {
        Painter::FillCircle(t, c, 62, Hex(w.rim));
        Painter::FillCircle(t, c, 50, Hex(w.face));
        for (int i = 0; i < 12; i += 3) {
            float a = i * 3.14159265f / 6;
            Painter::FillCircle(t, c + Vector2(std::cos(a), std::sin(a)) * 40.0f, 4, Hex(w.hands));
        }
        Painter::FillPolygon(t, Bar(c, c + Vector2(0, 34), 8), Hex(w.hands));
        Painter::FillPolygon(t, Bar(c, c + Vector2(24, -8), 8), Hex(w.hands));
        Painter::FillCircle(t, c, 7, Hex(w.hands));
    }
    Save(t, std::string("items/") + w.name + ".png");
    ItemSprite(w.name, "a wrist watch.");
}

void Suit(const SuitLook& s) {
    Texture2D t(192, 192);
    // Body of the garment with sleeves, a neck opening at the top.
    Painter::FillPolygon(t,
                         {{30, 8},
                          {162, 8},
                          {162, 128},
                          {186, 100},
                          {186, 150},
                          {134, 180},
                          {58, 180},
                          {6, 150},
                          {6, 100},
                          {30, 128}},
                         Hex(s.cloth));
    if (s.jacket) {
        Painter::FillPolygon(t, {{70, 180}, {96, 70}, {122, 180}}, Hex(s.shirt));
        Painter::FillPolygon(t, {{58, 180}, {70, 180}, {96, 70}, {76, 120}}, Hex("#00000033"));
        Painter::FillPolygon(t, {{134, 180}, {122, 180}, {96, 70}, {116, 120}}, Hex("#00000033"));
    } else {
        // A shirt collar and a button placket.
        Painter::FillPolygon(t, {{70, 180}, {96, 150}, {122, 180}}, Hex(s.shirt));
        Painter::FillPolygon(t, {{62, 180}, {96, 148}, {84, 136}}, Hex("#FFFFFF66"));
        Painter::FillPolygon(t, {{130, 180}, {96, 148}, {108, 136}}, Hex("#FFFFFF66"));
        for (int y = 40; y <= 120; y += 26) Painter::FillCircle(t, {96, float(y)}, 5, Hex("#FFFFFF99"));
    }
    if (*s.tie) {
        if (s.bow) {
            Painter::FillPolygon(t, {{96, 160}, {70, 174}, {70, 146}}, Hex(s.tie));
            Painter::FillPolygon(t, {{96, 160}, {122, 174}, {122, 146}}, Hex(s.tie));
            Painter::FillCircle(t, {96, 160}, 8, Hex(s.tie));
        } else {
            Painter::FillPolygon(t, {{88, 170}, {104, 170}, {110, 84}, {96, 66}, {82, 84}}, Hex(s.tie));
        }
    }
    if (s.jacket)
        for (int y : {56, 30}) Painter::FillCircle(t, {122, float(y)}, 6, Hex("#FFC54D"));
    Save(t, std::string("items/") + s.name + ".png");
    ItemSprite(s.name, s.jacket ? "a suit." : "a shirt.");
}

void Ring(const RingLook& r) {
    Texture2D t(192, 192);
    Vector2 c(96, 78);
    Painter::FillRing(t, c, 44, 62, Hex(r.shade));
    Painter::FillRing(t, c + Vector2(0, 3), 46, 59, Hex(r.metal));
    if (*r.gem) {
        float g = r.gemSize;
        Vector2 top(96, 140);
        Painter::FillRoundedRect(t, {96 - g * 0.7f, 124, g * 1.4f, 22}, 6, Hex(r.shade));
        Painter::FillPolygon(
            t, {top + Vector2(0, g), top + Vector2(g, 0), top + Vector2(0, -g * 0.8f), top + Vector2(-g, 0)},
            Hex(r.gem));
        Painter::FillPolygon(t,
                             {top + Vector2(0, g * 0.6f), top + Vector2(g * 0.45f, 0),
                              top + Vector2(0, -g * 0.3f), top + Vector2(-g * 0.45f, 0)},
                             Hex("#FFFFFF80"));
    } else {
        Painter::FillCircle(t, c + Vector2(-30, 40), 7, Hex("#FFFFFF99"));
    }
    Save(t, std::string("items/") + r.name + ".png");
    ItemSprite(r.name, *r.gem ? "a ring with a gem." : "a ring.");
}

void ItemPictures() {
    std::filesystem::create_directories(outDir + "/items");
    for (const WatchLook& w : {WatchLook{"watch_plastic", "#3A3646", "#3A3646", "#FFFFFF", "#2E2A3A", false},
                               WatchLook{"watch_sport", "#FF7A59", "#2E2A3A", "#FFFFFF", "#2E2A3A", false},
                               WatchLook{"watch_steel", "#C9CED6", "#9AA3AE", "#4C6FFF", "#FFFFFF", false},
                               WatchLook{"watch_gold", "#FFC54D", "#E0A233", "#FFF6E0", "#2E2A3A", false},
                               WatchLook{"watch_smart", "#2E2A3A", "#4A4558", "#1B1826", "#3DBE8B", true}})
        Watch(w);
    for (const SuitLook& s : {SuitLook{"suit_shirt", "#8E7CC3", "#7A68AF", "", false, false},
                              SuitLook{"suit_polo", "#76A5AF", "#5E8F99", "", false, false},
                              SuitLook{"suit_navy", "#34407A", "#FFFFFF", "#FF7A59", false, true},
                              SuitLook{"suit_grey", "#8A8796", "#FFFFFF", "#4C6FFF", false, true},
                              SuitLook{"suit_tux", "#23202C", "#FFFFFF", "#23202C", true, true}})
        Suit(s);
    for (const RingLook& r : {RingLook{"ring_band", "#C9CED6", "#9AA3AE", "", 0},
                              RingLook{"ring_copper", "#D9895B", "#B06A40", "", 0},
                              RingLook{"ring_gold", "#FFC54D", "#E0A233", "", 0},
                              RingLook{"ring_ruby", "#FFC54D", "#E0A233", "#E8505B", 26},
                              RingLook{"ring_diamond", "#C9CED6", "#9AA3AE", "#BFE6FF", 38}})
        Ring(r);
}

void Chart() {
    // A small rising bar chart on paper, for showing raw textures.
    Texture2D t(256, 160);
    Painter::FillRoundedRect(t, {0, 0, 256, 160}, 12, Hex("#FFFFFF"));
    const char* colours[] = {"#6FA8DC", "#93C47D", "#F6B26B", "#C27BA0", "#8E7CC3", "#76A5AF"};
    for (int i = 0; i < 6; ++i) {
        float h = 28 + 18.0f * i + (i % 2) * 10;
        Painter::FillRoundedRect(t, {18.0f + i * 38, 18, 28, h}, 6, Hex(colours[i]));
    }
    Painter::FillPolygon(t, Bar({16, 30}, {240, 138}, 5), Hex("#E8505B"));
    Save(t, "sample_chart.png");
}

// The stock-chart level's pictures: a random walk with a rising trend over a light grid, with
// axes on the left and bottom, so that a strip turned upside down is plain to see (the line
// falls, the axis sits at the top). Each chart has its own seed and line colour.
void StockChart(int index, std::int32_t seed, const char* lineHex) {
    const int width = 640, height = 448;
    const float left = 56, bottom = 48, right = width - 24.0f, top = height - 28.0f;
    Texture2D t(width, height);
    Painter::FillRoundedRect(t, {0, 0, float(width), float(height)}, 4, Hex("#FFFFFF"));
    const Color grid = Color::FromHex("#2E2A3A14"), ink = Hex("#2E2A3A");
    for (int i = 1; i <= 4; ++i) {
        float y = bottom + (top - bottom) * i / 4.0f;
        Painter::FillPolygon(t, Bar({left, y}, {right, y}, 2), grid);
    }
    for (int i = 1; i <= 6; ++i) {
        float x = left + (right - left) * i / 6.0f;
        Painter::FillPolygon(t, Bar({x, bottom}, {x, top}, 2), grid);
    }

    // The walk: a steady climb plus noise, scaled to fill the plot between 12 % and 88 %.
    Orv::Random::Generator random(seed);
    const int steps = 40;
    std::vector<float> values{0};
    for (int i = 1; i <= steps; ++i) {
        float noise = static_cast<float>(random.NextDouble() * 2 - 1);
        values.push_back(values.back() + 0.55f + 1.6f * noise);
    }
    float lo = values[0], hi = values[0];
    for (float v : values) lo = std::min(lo, v), hi = std::max(hi, v);
    std::vector<Vector2> line;
    for (int i = 0; i <= steps; ++i) {
        float u = (values[i] - lo) / (hi - lo);
        line.push_back({left + 8 + (right - left - 16) * i / float(steps),
                        bottom + (top - bottom) * (0.12f + 0.76f * u)});
    }

    Color area = Hex(lineHex);
    area.a = 0.16f;
    std::vector<Vector2> fill = line;
    fill.push_back({line.back().x, bottom});
    fill.push_back({line.front().x, bottom});
    Painter::FillPolygon(t, fill, area);
    const Color lineColour = Hex(lineHex);
    for (int i = 0; i < steps; ++i) Painter::FillPolygon(t, Bar(line[i], line[i + 1], 6), lineColour);
    for (const Vector2& p : line) Painter::FillCircle(t, p, 3, lineColour);
    // The latest price: a dot with a white rim and an arrow pointing up beside it.
    Painter::FillCircle(t, line.back(), 11, Hex("#FFFFFF"));
    Painter::FillCircle(t, line.back(), 8, lineColour);
    Vector2 tip = line.back() + Vector2(-34, 26);
    Painter::FillPolygon(t, {tip + Vector2(0, 22), tip + Vector2(-16, 0), tip + Vector2(16, 0)},
                         Hex("#3DBE8B"));
    Painter::FillPolygon(t, Bar(tip + Vector2(0, 2), tip + Vector2(0, -22), 10), Hex("#3DBE8B"));

    // Axes with ticks, drawn last so that nothing covers them.
    Painter::FillPolygon(t, Bar({left, bottom - 2}, {left, top + 4}, 5), ink);
    Painter::FillPolygon(t, Bar({left - 2, bottom}, {right + 4, bottom}, 5), ink);
    for (int i = 1; i <= 4; ++i) {
        float y = bottom + (top - bottom) * i / 4.0f;
        Painter::FillPolygon(t, Bar({left - 12, y}, {left, y}, 4), ink);
    }
    for (int i = 1; i <= 6; ++i) {
        float x = left + (right - left) * i / 6.0f;
        Painter::FillPolygon(t, Bar({x, bottom - 12}, {x, bottom}, 4), ink);
    }
    Painter::FillPolygon(t, {{left, top + 20}, {left - 10, top + 2}, {left + 10, top + 2}}, ink);
    Painter::FillPolygon(t, {{right + 20, bottom}, {right + 2, bottom - 10}, {right + 2, bottom + 10}}, ink);
    Save(t, "stock_chart_" + std::to_string(index) + ".png");
}

void StockCharts() {
    StockChart(0, 11, "#3DBE8B");
    StockChart(1, 23, "#4C6FFF");
    StockChart(2, 37, "#FF7A59");
    StockChart(3, 52, "#8E7CC3");
}

void AppIcon() {
    // The game's icon (window, desktop entry): a wall clock at nine on the primary colour.
    const int side = 256;
    Texture2D t(side, side);
    Vector2 c(128, 128);
    Painter::FillRoundedRect(t, {0, 0, float(side), float(side)}, 56, Hex("#FF7A59"));
    Painter::FillCircle(t, c, 92, Hex("#2E2A3A"));
    Painter::FillCircle(t, c, 80, Hex("#FFFFFF"));
    for (int i = 0; i < 12; ++i) {
        float a = float(i) * 3.14159265f / 6;
        Vector2 dir(std::sin(a), -std::cos(a));
        Painter::FillCircle(t, c + dir * 66.0f, i % 3 == 0 ? 6.0f : 3.5f, Hex("#2E2A3A"));
    }
    Painter::FillPolygon(t, Bar(c, c + Vector2(-44, 0), 10), Hex("#2E2A3A"));
    Painter::FillPolygon(t, Bar(c, c + Vector2(0, -58), 8), Hex("#2E2A3A"));
    Painter::FillCircle(t, c, 11, Hex("#FFC54D"));
    Save(t, "app_icon.png");
}

// The signing level's art: the ink brush, the pen, the letterhead paper and the desk top.
void SigningArt() {
    {
        // The brush: a soft round dot of dark blue ink. Stamps add up, so each one is faint and the
        // ink reaches full strength where the pen passes two or three times.
        const int side = 7;
        Texture2D t(side, side);
        const float c = (side - 1) / 2.0f;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
                float f = std::clamp(1 - d / (c + 0.8f), 0.0f, 1.0f);
                auto v = [f](float full) { return static_cast<std::uint8_t>(std::lround(full * f)); };
                t.SetPixel32(x, y, {v(7), v(11), v(44), v(110)});
            }
        Save(t, "brush.png");
    }
    {
        // The pen, lying along the diagonal with its tip in the bottom-left corner (at 10, 10).
        const int side = 192;
        Texture2D t(side, side);
        const Vector2 tip(10, 10), along = glm::normalize(Vector2(1, 1)), across(-along.y, along.x);
        auto at = [&](float a, float w) { return tip + along * a + across * w; };
        auto band = [&](float from, float to, float wFrom, float wTo, const Color& colour) {
            Painter::FillPolygon(t, {at(from, -wFrom), at(to, -wTo), at(to, wTo), at(from, wFrom)}, colour);
        };
        band(0, 30, 1.5f, 9, Hex("#2E2A3A"));      // the writing tip
        band(28, 58, 10, 12, Hex("#B9B3C2"));      // the grip
        band(56, 200, 13, 13, Hex("#4C6FFF"));     // the body
        band(56, 200, 4, 4, Hex("#6F8BFF"));       // a highlight along it
        band(200, 230, 13, 12, Hex("#2E2A3A"));    // the end cap
        // The clip, along one side of the body.
        Painter::FillPolygon(t, {at(140, 12), at(214, 12), at(214, 18), at(146, 18)}, Hex("#2E2A3A"));
        Painter::FillCircle(t, tip + along * 1.5f, 2, Hex("#2E2A3A"));
        Save(t, "pen.png");
        WriteText(
            "pen.json",
            "// The signing pen, tip in the bottom-left corner: pivot a widget at (0.052, 0.052).\n"
            "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/pen.png\"}, \"pixelsPerUnit\": 100 }\n");
    }
    {
        // A sheet of letterhead: white with a coral mark and grey rules at the top, and the line to
        // sign on near the bottom. Drawn at the sheet's reference size.
        const int w = 560, h = 720;
        Texture2D t(w, h);
        Painter::FillRoundedRect(t, {0, 0, float(w), float(h)}, 14, Hex("#FFFFFF"));
        Painter::FillRoundedRect(t, {40, h - 92.0f, 52, 52}, 12, Hex("#FF7A59"));
        Painter::FillRoundedRect(t, {108, h - 62.0f, 190, 16}, 8, Hex("#2E2A3A"));
        Painter::FillRoundedRect(t, {108, h - 88.0f, 130, 10}, 5, Hex("#B9B3C2"));
        Painter::FillRoundedRect(t, {40, h - 118.0f, float(w - 80), 4}, 2, Hex("#F4EDE4"));
        Painter::FillRoundedRect(t, {60, 150, float(w - 120), 4}, 2, Hex("#B9B3C2"));
        Painter::FillPolygon(t, Bar({66, 166}, {86, 186}, 5), Hex("#E8505B"));
        Painter::FillPolygon(t, Bar({66, 186}, {86, 166}, 5), Hex("#E8505B"));
        Save(t, "paper.png");
        WriteText("paper.json",
                  "// A sheet of letterhead for the signing level, 560 x 720 reference pixels.\n"
                  "{ \"type\": \"Sprite\", \"texture\": {\"asset\": \"art/paper.png\"}, \"pixelsPerUnit\": "
                  "100 }\n");
    }
    {
        // The desk top seen from above: warm wood with soft grain, its front edge darker.
        const int w = 360, h = 640;
        Texture2D t(w, h);
        Painter::FillRoundedRect(t, {0, 0, float(w), float(h)}, 0, Hex("#C89B6D"));
        Orv::Random::Generator random(7);
        for (int i = 0; i < 26; ++i) {
            float y = 20 + static_cast<float>(random.NextDouble()) * (h - 40);
            float x0 = static_cast<float>(random.NextDouble()) * w * 0.6f - 40;
            float len = 120 + static_cast<float>(random.NextDouble()) * 240;
            Color grain = Hex(i % 3 == 0 ? "#D6AD80" : "#B98C5E");
            grain.a = 0.55f;
            Painter::FillRoundedRect(t, {x0, y, len, 2.5f}, 1.2f, grain);
        }
        Painter::Blur(t, 1);
        Painter::FillRoundedRect(t, {0, 0, float(w), 18}, 0, Hex("#A97E55"));
        Save(t, "desk_top.png");
    }
}

}  // namespace

int main(int argc, char** argv) {
    outDir = argc > 1 ? argv[1] : std::string(OH_SOURCE_DIR) + "/content/art";
    RoundedRect();
    RoundedFrame();
    PanelShadow();
    Circle();
    Icons();
    ShopIcons();
    CoinAndLock();
    ItemPictures();
    Chart();
    StockCharts();
    AppIcon();
    Zzz();
    SoundIcons();
    SigningArt();
    if (failures == 0) std::printf("oh_art: wrote the art into %s\n", outDir.c_str());
    return failures == 0 ? 0 : 1;
}
