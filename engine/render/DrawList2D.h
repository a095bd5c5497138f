// DrawList2D: textured, coloured triangles in screen pixels (origin bottom-left), built by the
// user interface each frame and drawn on top of the 3-D scene in the order they were added.
// It holds no GPU state, so layout code and its tests run without a graphics context.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Texture2D;

struct Vertex2D {
    Vector2 position;
    Vector2 uv;
    Color color;
};

struct DrawCommand2D {
    const Texture2D* texture = nullptr;  // null: plain colour
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

class DrawList2D {
  public:
    // A quad given by its corners in order bottom-left, top-left, top-right, bottom-right, with
    // the texture coordinates of those corners.
    void AddQuad(const Vector2 corners[4], const Vector2 uvs[4], const Color& color,
                 const Texture2D* texture);
    // An axis-aligned quad with an axis-aligned texture rectangle.
    void AddRect(const Rect& rect, const Rect& uvRect, const Color& color, const Texture2D* texture);
    void Clear();

    const std::vector<Vertex2D>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<DrawCommand2D>& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }

  private:
    std::vector<Vertex2D> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<DrawCommand2D> commands_;
};

}  // namespace Engine
