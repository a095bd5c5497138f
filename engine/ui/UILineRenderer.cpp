/*
 * Draws a polyline as one untextured quad per segment, rebuilt from the stored points each time
 * Populate runs. Points are kept in local space and only the finished corners go through the
 * canvas transform, so the width scales and rotates with the widget.
 */
#include "engine/ui/UILineRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Errors.h"

namespace Engine::UI {

UILineRenderer::UILineRenderer() {
    // Ink does not catch the finger: the sheet under it does.
    raycastTarget = false;
}

void UILineRenderer::Describe(Fields<UILineRenderer>& f) {
    f.Include<Graphic>();
    f("positions", &UILineRenderer::positions_);
    f("width", &UILineRenderer::width);
}

void UILineRenderer::SetPositionCount(int count) {
    // A negative count empties the line; existing points keep their values when it grows.
    positions_.resize(static_cast<std::size_t>(std::max(0, count)), Vector3(0));
}

void UILineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= positionCount())
        throw ArgumentOutOfRangeError("index " + std::to_string(index) + " is outside the line's " +
                                          std::to_string(positionCount()) + " points",
                                      "index");
    positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 UILineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount())
        throw ArgumentOutOfRangeError("index " + std::to_string(index) + " is outside the line's " +
                                          std::to_string(positionCount()) + " points",
                                      "index");
    return positions_[static_cast<std::size_t>(index)];
}

void UILineRenderer::Populate(const Rect&, const UiDrawContext& ctx) {
    const float half = std::max(0.0f, width) * 0.5f;
    if (!ctx.list || half <= 0) return;
    const Color c = drawColor();
    const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (std::size_t i = 1; i < positions_.size(); ++i) {
        Vector2 a(positions_[i - 1]), b(positions_[i]);
        Vector2 d = b - a;
        float len = glm::length(d);
        // Written as a negated test so that NaN is skipped too. It also keeps repeated points from
        // dividing by zero below.
        if (!(len > 1e-6f) || !std::isfinite(len)) continue;
        Vector2 along = d / len * half;
        Vector2 side(-along.y, along.x);
        // With width 6, a segment from (0, 0) to (40, 0) has along (3, 0) and side (0, 3), so its
        // corners run from (-3, -3) to (43, 3). Their order matches `uvs`.
        Vector2 local[4] = {a - along - side, a - along + side, b + along + side, b + along - side};
        Vector2 screen[4];
        // The w of 1 makes the matrix's translation apply.
        for (int k = 0; k < 4; ++k) screen[k] = Vector2(ctx.localToScreen * Vector4(local[k], 0, 1));
        ctx.list->AddQuad(screen, uvs, c, nullptr);
    }
}

}  // namespace Engine::UI
