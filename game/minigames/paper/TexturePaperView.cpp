/*
 * Paints strokes by adding brush pixels into a texture that the sheet's image shows. Awake checks
 * the settings and then calls InitTexture, which makes the texture and wipes it through
 * ResetPaper. Draw turns a screen point into texture pixels, stamps there and lets DrawLine fill
 * the gap from prevDrawPos; both end in DrawAtLocalPosition. The texture and prevDrawPos are the
 * state carried between samples, and ResetPaper clears both.
 */
#include "game/minigames/paper/TexturePaperView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/AuthoringError.h"

void TexturePaperView::Describe(Engine::Fields<TexturePaperView>& f) {
    f.Include<PaperView>();
    f("brush", &TexturePaperView::brush)("textureSize", &TexturePaperView::textureSize)(
        "dotDistance", &TexturePaperView::dotDistance);
}

void TexturePaperView::Awake() {
    if (!image) ThrowAuthoringError(*this, "TexturePaperView.image", "must reference the sheet's RawImage");
    if (!brush) ThrowAuthoringError(*this, "TexturePaperView.brush", "must be a brush picture");
    if (textureSize[0] < 1 || textureSize[1] < 1)
        ThrowAuthoringError(*this, "TexturePaperView.textureSize", "must be at least 1 pixel each way");
    // Written as a negated comparison so that NaN is rejected too.
    if (!(dotDistance > 0))
        ThrowAuthoringError(*this, "TexturePaperView.dotDistance", "must be greater than 0 texture pixels");
    InitTexture();
}

void TexturePaperView::InitTexture() {
    texture = std::make_shared<Engine::Texture2D>(textureSize[0], textureSize[1]);
    if (image) image->texture = texture;
    ResetPaper();
}

void TexturePaperView::ResetPaper() {
    if (texture) {
        texture->SetPixels32(std::vector<Engine::Color32>(static_cast<std::size_t>(texture->width()) *
                                                          static_cast<std::size_t>(texture->height())));
        texture->Apply();
    }
    // Without this the first sample on the wiped sheet would be joined to the old drawing.
    prevDrawPos.reset();
}

void TexturePaperView::Draw(Engine::Vector3 screenPosition) {
    Engine::Vector2 local;
    if (!TryGetLocalPosition({screenPosition.x, screenPosition.y}, local)) return;
    const Engine::Rect r = SheetRect();
    // With r.x = -50 and width 100, local.x = 0 gives u = 0.5, which is pixel 64 of 128; a zero
    // width gives 0 instead of dividing by it.
    const float u = r.width > 0 ? std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
    const float v = r.height > 0 ? std::clamp((local.y - r.y) / r.height, 0.0f, 1.0f) : 0.0f;
    const Engine::Vector2 p(u * static_cast<float>(textureSize[0]), v * static_cast<float>(textureSize[1]));
    DrawAtLocalPosition(p);
    if (prevDrawPos) DrawLine(*prevDrawPos, p, dotDistance);
    prevDrawPos = p;
}

void TexturePaperView::DrawLine(Engine::Vector2 start, Engine::Vector2 end, float spacing) {
    const Engine::Vector2 d = end - start;
    // Coinciding points have no direction: the division by length below would be 0 / 0.
    if (glm::dot(d, d) < 1e-10f) return;
    // A spacing of 0 (or NaN) would never get anywhere along the line.
    if (!(spacing > 0)) return;
    const float length = glm::length(d);
    const Engine::Vector2 step = d / length * spacing;
    Engine::Vector2 q = start;
    // From (0, 0) to (10, 0) with spacing 4 this stamps at x = 0, 4 and 8; 12 is past the end.
    while (glm::length(q - start) < length) {
        DrawAtLocalPosition(q);
        q += step;
    }
}

void TexturePaperView::DrawAtLocalPosition(Engine::Vector2 position) {
    if (!texture || !brush) return;
    // Far outside the texture nothing lands; clamping first keeps the conversion to int defined.
    auto toPixel = [](float value, int size) {
        // NaN maps to a pixel so far out that the loops below run zero times.
        if (std::isnan(value)) return -size * 4 - 1;
        return static_cast<int>(std::clamp(value, -4.0f * size - 1, 4.0f * size + 1));
    };
    const int w = texture->width(), h = texture->height();
    const int bw = brush->width(), bh = brush->height();
    const int cx = toPixel(position.x, std::max(w, bw)), cy = toPixel(position.y, std::max(h, bh));
    const int hw = bw / 2, hh = bh / 2;
    // Only the brush's footprint: bx = cx - x + hw in [0, bw) gives x in (cx + hw - bw, cx + hw].
    const int x0 = std::max(0, cx + hw - bw + 1), x1 = std::min(w - 1, cx + hw);
    const int y0 = std::max(0, cy + hh - bh + 1), y1 = std::min(h - 1, cy + hh);
    auto add = [](std::uint8_t a, std::uint8_t b) {
        // Summed as int: 200 + 100 is 300 and becomes 255, where 8 bits would wrap to 44.
        return static_cast<std::uint8_t>(std::min(255, int(a) + int(b)));
    };
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // With a 4-pixel-wide brush at cx = 10, x runs from 9 to 12 and reads brush columns 3
            // down to 0.
            const Engine::Color32 b = brush->GetPixel32(cx - x + hw, cy - y + hh);
            const Engine::Color32 c = texture->GetPixel32(x, y);
            texture->SetPixel32(x, y, {add(c.r, b.r), add(c.g, b.g), add(c.b, b.b), add(c.a, b.a)});
        }
    // Marks the texture for upload with the next frame drawn: one upload per frame at most.
    texture->Apply();
}
