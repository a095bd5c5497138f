/*
 * Draws shapes by giving each pixel a coverage between 0 and 1 and blending the colour by that
 * amount. Each Fill function supplies a bounding box and a coverage function; Fill walks the box
 * and Blend mixes the colour into the texture. Blur works on a copy of the whole image instead and
 * writes it back at the end. Pixels are written with SetPixel alone, so a texture that is already
 * on the GPU needs Apply() afterwards to show the change.
 */
#include "engine/render/Painter.h"

#include <algorithm>
#include <cmath>

namespace Engine::Painter {
namespace {

// Source-over blending for colours not premultiplied by alpha, hence the division by the resulting
// alpha. White at coverage 0.5 over opaque black gives a = 0.5, outA = 1 and channels of 0.5.
void Blend(Texture2D& t, int x, int y, const Color& c, float coverage) {
    float a = c.a * Clamp01(coverage);
    if (a <= 0) return;
    Color d = t.GetPixel(x, y);
    float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    auto mix = [&](float s, float dst) { return (s * a + dst * d.a * (1 - a)) / outA; };
    t.SetPixel(x, y, {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), outA});
}

// Fills every pixel whose centre-distance function gives coverage, over the bounding box.
template <class Coverage>
void Fill(Texture2D& t, float x0, float y0, float x1, float y1, const Color& c, Coverage cov) {
    // The box grows by a pixel because soft edges reach half a pixel past the shape. Clipping it
    // to the texture matters for reads too, as GetPixel clamps coordinates.
    int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    int ix1 = std::min(t.width() - 1, int(std::ceil(x1)) + 1),
        iy1 = std::min(t.height() - 1, int(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) Blend(t, x, y, c, cov(Vector2(x + 0.5f, y + 0.5f)));
}

}  // namespace

void FillRoundedRect(Texture2D& t, Rect r, float radius, const Color& c) {
    radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) / 2);
    Vector2 centre = r.Center(), half(r.width / 2 - radius, r.height / 2 - radius);
    Fill(t, r.x, r.y, r.x + r.width, r.y + r.height, c, [&](Vector2 p) {
        Vector2 q = glm::abs(p - centre) - half;
        // Signed distance to the outline, negative inside. For a 10x10 rect with radius 2, half is
        // 3; a point 5 right of the centre has q = (2, -3), so outside = 2 + 0 - 2 = 0 and
        // coverage 0.5.
        float outside = glm::length(glm::max(q, Vector2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
        return 0.5f - outside;
    });
}

void FillCircle(Texture2D& t, Vector2 centre, float radius, const Color& c) {
    Fill(t, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, c,
         [&](Vector2 p) { return 0.5f - (glm::length(p - centre) - radius); });
}

void FillRing(Texture2D& t, Vector2 centre, float inner, float outer, const Color& c) {
    Fill(t, centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer, c, [&](Vector2 p) {
        float d = glm::length(p - centre);
        // The smaller coverage of the two edges wins. With radii 3 and 5, d = 3 gives min(2.5,
        // 0.5) = 0.5.
        return std::min(0.5f - (d - outer), 0.5f - (inner - d));
    });
}

void FillPolygon(Texture2D& t, const std::vector<Vector2>& pts, const Color& c) {
    if (pts.size() < 3) return;
    Vector2 lo = pts[0], hi = pts[0];
    for (auto& p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
    auto inside = [&](Vector2 p) {
        bool in = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Vector2 &a = pts[i], &b = pts[j];
            // Even-odd crossing test. The strict comparison on both ends skips horizontal edges,
            // so the division never meets b.y == a.y, and counts a shared vertex once.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    Fill(t, lo.x, lo.y, hi.x, hi.y, c, [&](Vector2 centre) {
        int hits = 0;
        // Samples sit at -0.375, -0.125, 0.125 and 0.375 from the pixel centre on both axes.
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx)
                hits += inside(centre + Vector2((sx - 1.5f) / 4, (sy - 1.5f) / 4)) ? 1 : 0;
        return hits / 16.0f;
    });
}

void Blur(Texture2D& t, int radius) {
    if (radius <= 0) return;
    const int w = t.width(), h = t.height();
    // Blur premultiplied colour so that transparent pixels do not darken the edges.
    std::vector<Vector4> px(std::size_t(w) * h), tmp(px.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = t.GetPixel(x, y);
            px[std::size_t(y) * w + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
    auto pass = [&](bool horizontal) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Vector4 sum(0);
                for (int k = -radius; k <= radius; ++k) {
                    // Past the border the edge pixel repeats, so the divisor stays 2 * radius + 1.
                    int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
                    int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
                    sum += px[std::size_t(sy) * w + sx];
                }
                tmp[std::size_t(y) * w + x] = sum / float(2 * radius + 1);
            }
        // After the swap px holds the newest result, which the next pass and the final write-back
        // read.
        px.swap(tmp);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vector4 v = px[std::size_t(y) * w + x];
            float a = v.w;
            t.SetPixel(x, y, a > 0 ? Color{v.x / a, v.y / a, v.z / a, a} : Color{0, 0, 0, 0});
        }
}

}  // namespace Engine::Painter
