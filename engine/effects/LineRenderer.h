// LineRenderer: draws a polyline through a list of points as a flat ribbon that turns to face the
// main camera, in the 3-D pass with depth (strokes on paper, chart lines, debug paths).
//
//   { "type": "LineRenderer", "positions": [[0, 0, 0], [1, 0.5, 0]], "useWorldSpace": false,
//     "startWidth": 0.1, "endWidth": 0.05, "widthMultiplier": 1,
//     "startColor": "#4C6FFF", "endColor": "#3DBE8B", "material": {"asset": "..."} }
//
// Points are world positions when `useWorldSpace` is true, otherwise positions in the object's
// local space that move with it. Widths are world units whichever space the points are in; the
// width and the colour run from their start to their end values along the line's length. Joints
// are mitred so that both segments keep their width; a joint that turns back by more than 120
// degrees as the camera sees it (a scribble) breaks instead, each segment ending square. A line
// needs two points to show.
//
// Without a material the line is unlit in its own colours (transparent when either colour's alpha
// is below 1). An authored "Unlit" material without a texture shows the colours multiplied by its
// _Color0; any other material draws as authored, the colours then have no effect. Texture
// coordinates run u 0..1 along the line and v 0..1 across it.
//
// The ribbon is rebuilt in the Render phase of a frame in which the points, the settings, the
// object's transform or the main camera changed. The component is a MeshRenderer whose mesh is the
// ribbon, so the render module draws it like any other mesh; it has no "mesh" field of its own.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/effects/EffectDrawing.h"
#include "engine/reflect/Fields.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

class Camera;

class LineRenderer : public MeshRenderer {
  public:
    bool useWorldSpace = true;
    float startWidth = 0.1f;  // below 0 counts as 0
    float endWidth = 0.1f;
    float widthMultiplier = 1;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};

    LineRenderer();
    static void Describe(Fields<LineRenderer>& f);

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with points at the origin or drops points from the end; the first points stay.
    // A negative count counts as 0.
    void SetPositionCount(int count);
    // Throws ArgumentOutOfRangeError when `index` is not below positionCount().
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    // Replaces every point; positionCount() becomes positions.size().
    void SetPositions(const std::vector<Vector3>& positions);
    const std::vector<Vector3>& positions() const { return positions_; }

    // The ribbon in world space as seen from `camera` (null: a viewer looking down world -Z): two
    // vertices per point (four at a breaking joint), the first of each pair on the left of the
    // line's direction as the viewer sees it, and two triangles per segment facing the viewer.
    // Empty below two points.
    void BakeMesh(Mesh& out, const Camera* camera) const;
    // Rebuilds the drawn mesh for `camera` when anything it depends on changed. The frame's
    // Render phase calls this for the main camera.
    void UpdateMesh(const Camera* camera);

    void Awake() override;

  private:
    struct BuildKey {
        Matrix4 model{1};
        EffectViewer viewer;
        unsigned positionsVersion = 0;
        bool useWorldSpace = true;
        float startWidth = 0, endWidth = 0, widthMultiplier = 0;
        Color startColor, endColor;
        const Material* material = nullptr;
        bool operator==(const BuildKey&) const = default;
    };
    void Build(Mesh& out, const EffectViewer& viewer, bool colourUvs) const;

    std::vector<Vector3> positions_;
    unsigned positionsVersion_ = 1;
    std::shared_ptr<Mesh> mesh_;
    EffectMaterial material_;
    std::optional<BuildKey> built_;
};

}  // namespace Engine
