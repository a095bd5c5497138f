/*
 * Builds an image's quads and hands them to the draw context. Populate picks the sprite, or the
 * built-in rounded one, cuts it into nine pieces if it has borders to keep, trims the pieces to
 * the filled part, and adds what is left. The pieces live in a fixed array on the stack, and
 * positions and texture coordinates are cut together so the picture does not shift.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <array>

#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Painter.h"

OH_ENUM_NAMES(Engine::UI::ImageType, {"Simple", Engine::UI::ImageType::Simple},
              {"Sliced", Engine::UI::ImageType::Sliced}, {"Filled", Engine::UI::ImageType::Filled});
OH_ENUM_NAMES(Engine::UI::FillMethod, {"Horizontal", Engine::UI::FillMethod::Horizontal},
              {"Vertical", Engine::UI::FillMethod::Vertical});

namespace Engine::UI {
namespace {

constexpr int kRoundedRadius = 64;

struct Quad {
    Rect rect, uv;
};
// At most nine (a sliced sprite), kept on the stack: an image is rebuilt every frame.
struct Quads {
    std::array<Quad, 9> items;
    std::size_t count = 0;
    // There is no bounds check: a list takes either the single plain quad or the three by three
    // pieces of Slice, so nine is the limit.
    void Add(const Quad& q) { items[count++] = q; }
    Quad* begin() { return items.data(); }
    Quad* end() { return items.data() + count; }
};

// Keeps the part of a quad inside `clip`, with its texture coordinates cut to match.
bool Clip(Quad& q, const Rect& clip) {
    float x0 = std::max(q.rect.x, clip.x), x1 = std::min(q.rect.x + q.rect.width, clip.x + clip.width);
    float y0 = std::max(q.rect.y, clip.y), y1 = std::min(q.rect.y + q.rect.height, clip.y + clip.height);
    // No overlap, or only a shared edge; the quad is left as it was.
    if (x1 <= x0 || y1 <= y0) return false;
    auto u = [&](float x) { return q.uv.x + (x - q.rect.x) / q.rect.width * q.uv.width; };
    auto v = [&](float y) { return q.uv.y + (y - q.rect.y) / q.rect.height * q.uv.height; };
    // The texture rectangle must be set before the position, because u() and v() read the uncut
    // q.rect. A quad 100 wide with u from 0 to 1, clipped to its left half, ends with u from 0 to
    // 0.5.
    q.uv = {u(x0), v(y0), u(x1) - u(x0), v(y1) - v(y0)};
    q.rect = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// The nine pieces of a sliced sprite; borders shrink together when the rectangle is too small.
Quads Slice(const Rect& r, const Rect& uv, Vector4 borderUnits, Vector4 borderUv) {
    // Borders of 20 and 20 in a width of 30 give a factor of 0.75, so the edges fall at 0, 15, 15
    // and 30 and the middle column vanishes. The texture borders are not scaled, so corners are
    // squeezed rather than cropped.
    float sx = borderUnits.x + borderUnits.z > r.width ? r.width / (borderUnits.x + borderUnits.z) : 1.0f;
    float sy = borderUnits.y + borderUnits.w > r.height ? r.height / (borderUnits.y + borderUnits.w) : 1.0f;
    float xs[4] = {r.x, r.x + borderUnits.x * sx, r.x + r.width - borderUnits.z * sx, r.x + r.width};
    float ys[4] = {r.y, r.y + borderUnits.y * sy, r.y + r.height - borderUnits.w * sy, r.y + r.height};
    float us[4] = {uv.x, uv.x + borderUv.x, uv.x + uv.width - borderUv.z, uv.x + uv.width};
    float vs[4] = {uv.y, uv.y + borderUv.y, uv.y + uv.height - borderUv.w, uv.y + uv.height};
    Quads out;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect pr{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            // Skips pieces with no area, such as the sides of a sprite without a left border.
            if (pr.width <= 0 || pr.height <= 0) continue;
            out.Add({pr, {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}});
        }
    return out;
}

}  // namespace

void Image::Describe(Fields<Image>& f) {
    f.Include<Graphic>();
    f("sprite", &Image::sprite);
    f("imageType", &Image::type);
    f("fillAmount", &Image::fillAmount);
    f("fillMethod", &Image::fillMethod);
    f("fillOrigin", &Image::fillOrigin);
    f("cornerRadius", &Image::cornerRadius);
}

std::shared_ptr<Sprite> Image::RoundedSprite() {
    // Drawn on the first call and shared by the images that use it afterwards.
    static const std::shared_ptr<Sprite> sprite = [] {
        // Two radii plus two pixels, 130 in all, leave a middle strip between the corners for
        // slicing to stretch.
        const int side = 2 * kRoundedRadius + 2;
        auto tex = std::make_shared<Texture2D>(side, side);
        Painter::FillRoundedRect(*tex, {0, 0, float(side), float(side)}, float(kRoundedRadius),
                                 Color{1, 1, 1, 1});
        tex->Apply();
        float b = float(kRoundedRadius);
        return Sprite::Create(tex, {0, 0, float(side), float(side)}, {0.5f, 0.5f}, {b, b, b, b});
    }();
    return sprite;
}

void Image::Populate(const Rect& r, const UiDrawContext& ctx) {
    Color c = drawColor();
    if (!(c.a > 0)) return;  // invisible (a faded-out overlay): no quads to build
    std::shared_ptr<Sprite> s = sprite;
    Vector4 borderUnits(0);
    // A sprite wins over cornerRadius, which counts only when none is set.
    bool builtIn = !s && cornerRadius > 0;
    if (builtIn) {
        s = RoundedSprite();
        // The 64-pixel texture border is drawn at this many units, so one texture serves any
        // radius.
        borderUnits = Vector4(cornerRadius);
    } else if (s) {
        // At 100 pixels per unit a border pixel is one reference pixel; at 200, a 16-pixel border
        // is drawn 8 wide.
        borderUnits = s->border * (100.0f / s->pixelsPerUnit);
    }
    const Texture2D* tex = s ? s->texture.get() : nullptr;
    Rect uv = s ? s->UvRect() : Rect{0, 0, 1, 1};

    Quads quads;
    // The built-in shape is sliced even as Simple, since stretching it whole would distort its
    // corners. Filled slices too when the sprite has borders.
    bool sliced = s && s->HasBorder() && (builtIn || type != ImageType::Simple);
    if (sliced) {
        float tw = float(s->texture ? s->texture->width() : 1),
              th = float(s->texture ? s->texture->height() : 1);
        Vector4 borderUv(s->border.x / tw, s->border.y / th, s->border.z / tw, s->border.w / th);
        quads = Slice(r, uv, borderUnits, borderUv);
    } else {
        quads.Add({r, uv});
    }
    if (type == ImageType::Filled) {
        float t = Clamp01(fillAmount);
        if (t <= 0) return;
        // The cut is made on the finished pieces, not by narrowing the rectangle before slicing,
        // so the borders keep their size as the bar empties. A width of 200 at 0.25 from the right
        // keeps the 50 units starting at r.x + 150.
        Rect clip = r;
        if (fillMethod == FillMethod::Horizontal) {
            clip.width = r.width * t;
            if (fillOrigin == 1) clip.x = r.x + r.width - clip.width;
        } else {
            clip.height = r.height * t;
            if (fillOrigin == 1) clip.y = r.y + r.height - clip.height;
        }
        quads.count =
            std::size_t(std::remove_if(quads.begin(), quads.end(), [&](Quad& q) { return !Clip(q, clip); }) -
                        quads.begin());
    }
    for (const Quad& q : quads) ctx.AddRect(q.rect, q.uv, c, tex);
}

}  // namespace Engine::UI
