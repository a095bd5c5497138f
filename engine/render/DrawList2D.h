// DrawList2D: textured, coloured triangles in screen pixels (origin bottom-left), built by the
// user interface each frame and drawn on top of the 3-D scene.
//
// Quads are drawn as if in the order they were added: a quad always comes after every earlier quad
// that it may overlap. Quads that cannot share a pixel (their bounding boxes are apart) may swap
// places, so that quads with the same texture gather into one command (one draw) even when other
// textures come between them: the widgets of a list of cards (background, picture, price) take a
// draw per texture instead of a draw per widget. Blending only mixes what lands on one pixel, so
// the picture is the same. The vertices stay in the order they were added; only the indices and
// commands follow the drawing order.
//
// The device may draw several textures from one of its own (an atlas): it names, for each texture,
// the group it is drawn from (SetTextureGroups), and quads of one group gather like quads of one
// texture. Each command then holds the quads of one group, each quad with its own texture.
//
// It holds no GPU state, so layout code and its tests run without a graphics context.
#pragma once

#include <cstdint>
#include <functional>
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
    const Texture2D* texture = nullptr;  // its first quad's; null: plain colour
    const void* group = nullptr;         // the texture group of all its quads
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
    // The group a texture is drawn from (it stays set across Clear); unset or null, each texture
    // (and plain colour) is a group of its own.
    void SetTextureGroups(std::function<const void*(const Texture2D*)> groupOf);

    const std::vector<Vertex2D>& vertices() const { return vertices_; }
    // Each quad's texture (its four vertices from 4 * the quad's index), in the order added.
    const std::vector<const Texture2D*>& quadTextures() const { return quadTextures_; }
    // Six per quad, in drawing order; each command draws a run of them with its texture.
    const std::vector<std::uint32_t>& indices() const {
        Finish();
        return indices_;
    }
    const std::vector<DrawCommand2D>& commands() const {
        Finish();
        return commands_;
    }
    bool empty() const { return batches_.empty(); }

  private:
    struct Bounds {
        Vector2 lo, hi;
        bool Overlaps(const Bounds& o) const {
            // Touching counts: a shared edge is never worth the doubt.
            return lo.x <= o.hi.x && o.lo.x <= hi.x && lo.y <= o.hi.y && o.lo.y <= hi.y;
        }
    };
    // The quads of one texture that are drawn together, as a list through Quad::next, in runs of
    // quads added one after the other (a widget's pieces, a label's glyphs) that are looked at
    // together when nothing in their box could be in the way.
    struct Batch {
        const void* group;
        Bounds bounds;  // of all its quads
        int first, last;
        int firstRun, lastRun;
    };
    struct Quad {
        Bounds bounds;
        int next;  // the batch's next quad, -1 at its end
    };
    struct Run {
        Bounds bounds;
        int first, count;  // its quads, from `first` through Quad::next
        int next;          // the batch's next run, -1 at its end
        int previous;      // and the one before, -1 at its start
    };
    static constexpr int kRunQuads = 16;
    bool Overlaps(const Batch& batch, const Bounds& bounds) const;
    void Finish() const;

    std::function<const void*(const Texture2D*)> groupOf_;
    std::vector<Vertex2D> vertices_;
    std::vector<const Texture2D*> quadTextures_;
    std::vector<Quad> quads_;
    std::vector<Run> runs_;
    std::vector<Batch> batches_;
    int lastBatch_ = -1;  // the batch the last quad went to
    // Worked out from the batches when first asked for after a change.
    mutable std::vector<std::uint32_t> indices_;
    mutable std::vector<DrawCommand2D> commands_;
    mutable bool finished_ = true;
};

}  // namespace Engine
