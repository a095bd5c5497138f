#include "engine/render/DrawList2D.h"

namespace Engine {

void DrawList2D::AddQuad(const Vector2 corners[4], const Vector2 uvs[4], const Color& color,
                         const Texture2D* texture) {
    auto base = static_cast<std::uint32_t>(vertices_.size());
    for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], uvs[i], color});
    if (commands_.empty() || commands_.back().texture != texture)
        commands_.push_back({texture, static_cast<std::uint32_t>(indices_.size()), 0});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    commands_.back().indexCount += 6;
}

void DrawList2D::AddRect(const Rect& r, const Rect& uv, const Color& color, const Texture2D* texture) {
    Vector2 corners[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    Vector2 uvs[4] = {
        {uv.x, uv.y}, {uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}};
    AddQuad(corners, uvs, color, texture);
}

void DrawList2D::Clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
}

}  // namespace Engine
