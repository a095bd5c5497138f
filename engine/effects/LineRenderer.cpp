#include "engine/effects/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace Engine {
namespace {

constexpr float kTiny = 1e-6f;
// Joints turning by more than 120 degrees (as the viewer sees them) break instead of mitring; below
// that a mitre is at most twice the half width.
constexpr float kSharpTurn = -0.5f;

// The side of a line running along `direction` that the viewer (looking along -toViewer) sees as
// its left, as a unit vector in the plane facing the viewer.
Vector3 LeftOf(Vector3 direction, Vector3 toViewer, const EffectViewer& viewer) {
    Vector3 left = glm::cross(toViewer, direction);
    float len = glm::length(left);
    if (len > kTiny) return left / len;
    // The line runs straight at the viewer: any side will do, keep it steady.
    left = glm::cross(toViewer, viewer.right);
    len = glm::length(left);
    return len > kTiny ? left / len : viewer.up;
}

}  // namespace

LineRenderer::LineRenderer() : mesh_(std::make_shared<Mesh>()), material_(FilterMode::Bilinear) {
    primitive = PrimitiveType::None;
    SetMesh(mesh_);
}

void LineRenderer::Describe(Fields<LineRenderer>& f) {
    f.Include<Renderer>();
    f("positions", &LineRenderer::positions_);
    f("useWorldSpace", &LineRenderer::useWorldSpace);
    f("startWidth", &LineRenderer::startWidth);
    f("endWidth", &LineRenderer::endWidth);
    f("widthMultiplier", &LineRenderer::widthMultiplier);
    f("startColor", &LineRenderer::startColor);
    f("endColor", &LineRenderer::endColor);
}

void LineRenderer::Awake() {
    EnsureEffectsPass();
}

void LineRenderer::SetPositionCount(int count) {
    positions_.resize(static_cast<std::size_t>(std::max(0, count)), Vector3(0));
    ++positionsVersion_;
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= positionCount())
        throw ArgumentOutOfRangeError("index " + std::to_string(index) + " is outside the line's " +
                                          std::to_string(positionCount()) + " points",
                                      "index");
    positions_[static_cast<std::size_t>(index)] = position;
    ++positionsVersion_;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount())
        throw ArgumentOutOfRangeError("index " + std::to_string(index) + " is outside the line's " +
                                          std::to_string(positionCount()) + " points",
                                      "index");
    return positions_[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vector3>& positions) {
    positions_ = positions;
    ++positionsVersion_;
}

void LineRenderer::BakeMesh(Mesh& out, const Camera* camera) const {
    Build(out, EffectViewer::From(camera), false);
    out.MarkChanged();
}

void LineRenderer::Build(Mesh& out, const EffectViewer& viewer, bool colourUvs) const {
    out.vertices.clear();
    out.normals.clear();
    out.uv.clear();
    out.triangles.clear();
    const std::size_t n = positions_.size();
    if (n < 2) return;

    std::vector<Vector3> p(n);
    const Matrix4 model = transform()->LocalToWorldMatrix();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = useWorldSpace ? positions_[i] : Vector3(model * Vector4(positions_[i], 1));

    // Distance along the line, for the width and colour at each point.
    std::vector<float> along(n, 0);
    for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + glm::length(p[i] - p[i - 1]);
    const float total = along[n - 1];

    // Segment directions; a segment of no length borrows its neighbour's so that repeated points
    // (a finger resting on paper) neither pinch nor flip the ribbon.
    std::vector<Vector3> dir(n - 1);
    std::vector<bool> valid(n - 1);
    bool any = false;
    for (std::size_t s = 0; s + 1 < n; ++s) {
        Vector3 d = p[s + 1] - p[s];
        float len = glm::length(d);
        valid[s] = len > kTiny && std::isfinite(len);
        if (valid[s]) dir[s] = d / len;
        any = any || valid[s];
    }
    if (!any) {
        std::fill(dir.begin(), dir.end(), viewer.right);
    } else {
        std::size_t first = 0;
        while (!valid[first]) ++first;
        for (std::size_t s = 0; s < first; ++s) dir[s] = dir[first];
        for (std::size_t s = first + 1; s < n - 1; ++s)
            if (!valid[s]) dir[s] = dir[s - 1];
    }

    const float multiplier = std::max(0.0f, widthMultiplier);
    auto addPair = [&](Vector3 point, Vector3 offset, Vector3 toViewer, float t) {
        out.vertices.push_back(point + offset);
        out.vertices.push_back(point - offset);
        out.normals.push_back(toViewer);
        out.normals.push_back(toViewer);
        // The colour texture holds the two end colours in two texels: their centres are at 1/4 and
        // 3/4, so that bilinear filtering blends them linearly along the line.
        const float u = colourUvs ? 0.25f + 0.5f * t : t;
        out.uv.push_back({u, 1});
        out.uv.push_back({u, 0});
    };
    // First vertex of the pair each segment starts from and ends at.
    std::vector<std::uint32_t> segmentStart(n - 1), segmentEnd(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = total > kTiny ? along[i] / total : float(i) / float(n - 1);
        const float half = std::max(0.0f, startWidth + (endWidth - startWidth) * t) * multiplier * 0.5f;
        const Vector3 toViewer = viewer.ToViewer(p[i]);
        const auto here = static_cast<std::uint32_t>(out.vertices.size());
        if (i == 0 || i == n - 1) {
            addPair(p[i], LeftOf(dir[i == 0 ? 0 : n - 2], toViewer, viewer) * half, toViewer, t);
        } else {
            const Vector3 a = LeftOf(dir[i - 1], toViewer, viewer), b = LeftOf(dir[i], toViewer, viewer);
            if (glm::dot(a, b) < kSharpTurn) {
                // Turning back on itself: a mitre would twist the next segment, so the ribbon breaks
                // here and each segment keeps its own square end.
                addPair(p[i], a * half, toViewer, t);
                addPair(p[i], b * half, toViewer, t);
                segmentEnd[i - 1] = here;
                segmentStart[i] = here + 2;
                continue;
            }
            // Mitre: the offset bisects the two segments' sides and grows so that both segments keep
            // their width.
            Vector3 m = glm::normalize(a + b);
            addPair(p[i], m * (half / glm::dot(m, a)), toViewer, t);
        }
        if (i > 0) segmentEnd[i - 1] = here;
        if (i + 1 < n) segmentStart[i] = here;
    }
    for (std::size_t s = 0; s + 1 < n; ++s) {
        const std::uint32_t l0 = segmentStart[s], r0 = l0 + 1, l1 = segmentEnd[s], r1 = l1 + 1;
        out.triangles.insert(out.triangles.end(), {r0, r1, l1, r0, l1, l0});
    }
}

void LineRenderer::UpdateMesh(const Camera* camera) {
    const bool colourUvs = material_.Prepare(*this, startColor.a < 1 || endColor.a < 1);
    BuildKey key;
    key.model = transform()->LocalToWorldMatrix();
    key.viewer = EffectViewer::From(camera);
    key.positionsVersion = positionsVersion_;
    key.useWorldSpace = useWorldSpace;
    key.startWidth = startWidth;
    key.endWidth = endWidth;
    key.widthMultiplier = widthMultiplier;
    key.startColor = startColor;
    key.endColor = endColor;
    key.material = activeMaterial().get();
    if (built_ && *built_ == key) return;
    built_ = key;

    if (colourUvs) {
        Texture2D& colours = material_.colours();
        colours.SetPixel(0, 0, startColor);
        colours.SetPixel(1, 0, endColor);
        colours.Apply();
    }
    Build(*mesh_, key.viewer, colourUvs);
    MoveIntoObjectSpace(*mesh_, *this);
    mesh_->MarkChanged();
}

}  // namespace Engine
