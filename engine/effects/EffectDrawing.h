// Internal to engine/effects: what the line and particle renderers share to draw through the
// render module's mesh path — the viewer they face, the per-frame mesh rebuild, and the material
// that shows their colours.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"

namespace Engine {

class Camera;

// The camera an effect turns towards. Without a camera the viewer looks down world -Z.
struct EffectViewer {
    Vector3 position{0, 0, 10};
    Vector3 forward{0, 0, -1};
    Vector3 right{1, 0, 0};
    Vector3 up{0, 1, 0};
    bool orthographic = true;

    static EffectViewer From(const Camera* camera);
    // Unit vector from `point` towards the viewer.
    Vector3 ToViewer(Vector3 point) const;
    bool operator==(const EffectViewer&) const = default;
};

// Registers, once per runtime, the Render-phase hook that rebuilds the meshes of every active line
// and particle renderer for the main camera. Call from the components' Awake.
void EnsureEffectsPass();

// Keeps a renderer's material able to show per-vertex colours, which meshes do not carry: the
// colours go into a small texture of the renderer's own that the mesh's texture coordinates
// address. A renderer without a material gets an unlit one; an authored material of the "Unlit"
// shader without a texture of its own gets the colour texture on its per-renderer instance; any
// other material is drawn as authored.
class EffectMaterial {
  public:
    explicit EffectMaterial(FilterMode filter);
    // Brings the renderer's material up to date. `transparent` applies to the default material
    // only. Returns whether the colour texture is shown (so texture coordinates address colours).
    bool Prepare(Renderer& renderer, bool transparent);
    Texture2D& colours() { return *colours_; }

  private:
    std::shared_ptr<Texture2D> colours_;
    const Material* prepared_ = nullptr;
    bool default_ = false;
    bool showsColours_ = false;
};

// Turns a mesh built in world space into the renderer's object space, which the device draws it
// through: positions, normals (so that the device's normal matrix gives the world normals back) and,
// for a mirrored transform, the winding. A degenerate transform (a zero scale) leaves no triangles,
// since nothing it holds can show; returns false then.
bool MoveIntoObjectSpace(Mesh& mesh, const Component& renderer);

}  // namespace Engine
