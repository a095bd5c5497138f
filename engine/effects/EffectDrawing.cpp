/*
 * Gives effects their view direction, colour material and place in the frame. EnsureEffectsPass
 * hooks RebuildAll into the Render phase, where each active line and particle renderer updates its
 * mesh for the main camera. A line's update calls Prepare first, since the answer decides what its
 * texture coordinates address, then builds the ribbon in world space and ends with
 * MoveIntoObjectSpace.
 */
#include "engine/effects/EffectDrawing.h"

#include <cmath>
#include <utility>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/effects/LineRenderer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/Camera.h"

namespace Engine {

EffectViewer EffectViewer::From(const Camera* camera) {
    EffectViewer v;
    if (!camera) return v;
    const Transform* t = camera->transform();
    v.position = t->position();
    v.forward = t->forward();
    v.right = t->right();
    v.up = t->up();
    v.orthographic = camera->orthographic;
    return v;
}

Vector3 EffectViewer::ToViewer(Vector3 point) const {
    // Orthographic view rays are parallel, so every point shares one direction.
    if (orthographic) return -forward;
    Vector3 d = position - point;
    float len = glm::length(d);
    // A point at the viewer's own position, or one that is not finite, gives no usable direction;
    // the reversed view direction stands in, avoiding a division by zero.
    return len > 1e-6f && std::isfinite(len) ? d / len : -forward;
}

namespace {

// Marks that a runtime has its rebuild hook; the hook itself lives as long as the runtime.
struct EffectsPass {
    bool registered = false;
};

void RebuildAll() {
    Camera* camera = Camera::main();
    for (LineRenderer* line : Runtime::Current().Enabled<LineRenderer>())
        if (line->isActiveAndEnabled()) line->UpdateMesh(camera);
    for (ParticleSystem* system : Runtime::Current().Enabled<ParticleSystem>())
        if (system->isActiveAndEnabled()) system->UpdateMesh(camera);
}

}  // namespace

void EnsureEffectsPass() {
    Runtime* runtime = Runtime::TryCurrent();
    // Without a current runtime nothing is marked as registered, so a later call can still add the
    // hook.
    if (!runtime) return;
    EffectsPass& pass = runtime->Service<EffectsPass>();
    if (pass.registered) return;
    runtime->AddHook(FramePhase::Render, RebuildAll);
    pass.registered = true;
}

EffectMaterial::EffectMaterial(FilterMode filter) : colours_(std::make_shared<Texture2D>(2, 1)) {
    colours_->filterMode = filter;
}

bool EffectMaterial::Prepare(Renderer& renderer, bool transparent) {
    // The setup below runs again only when the active material is no longer the one prepared last.
    if (!renderer.HasMaterialInstance() || renderer.activeMaterial().get() != prepared_) {
        const bool authored = renderer.sharedMaterial() != nullptr;
        std::shared_ptr<Material> m = renderer.material();
        if (!authored) m->shader = "Unlit";
        std::shared_ptr<Texture2D> own = m->GetTexture("_MainTex");
        // Finding colours_ already in place counts as having no texture of its own, so preparing
        // the same material again keeps the colours shown.
        showsColours_ = m->shader == "Unlit" && (!own || own == colours_);
        if (showsColours_) m->SetTexture("_MainTex", colours_);
        default_ = !authored;
        prepared_ = m.get();
    }
    // Set at every call, outside the block above, because the colours' alpha can change while the
    // material stays the same.
    if (default_) renderer.activeMaterial()->transparent = transparent;
    return showsColours_;
}

bool MoveIntoObjectSpace(Mesh& mesh, const Component& renderer) {
    const Matrix4 model = renderer.transform()->LocalToWorldMatrix();
    const float det = glm::determinant(glm::mat3(model));
    // The determinant is the product of the scales: a uniform scale of 0.00005 gives about
    // 1.25e-13 and counts as degenerate.
    if (!std::isfinite(det) || std::abs(det) < 1e-12f) {
        mesh.triangles.clear();
        return false;
    }
    const Matrix4 toLocal = glm::inverse(model);
    // The device turns normals by the inverse transpose of the model matrix; the transpose undoes it.
    const glm::mat3 normalsBack = glm::transpose(glm::mat3(model));
    for (Vector3& v : mesh.vertices) v = Vector3(toLocal * Vector4(v, 1));
    for (Vector3& n : mesh.normals) n = normalsBack * n;
    // A mirrored transform makes the device take the other winding as the front; follow it.
    if (det < 0)
        for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
            std::swap(mesh.triangles[i + 1], mesh.triangles[i + 2]);
    return true;
}

}  // namespace Engine
