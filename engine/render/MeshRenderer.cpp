/*
 * Gives a renderer its own material copy on demand, and picks between an assigned mesh and a
 * built-in primitive.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/reflect/TypeRegistry.h"

namespace Engine {

namespace {
// Written by the device on the main thread; read anywhere a renderer is (the same thread).
std::uint64_t framesDrawn = 0;
}  // namespace

std::uint64_t Renderer::FramesDrawn() {
    return framesDrawn;
}

void RendererVisibility::BeginFrame() {
    ++framesDrawn;
}

void Renderer::Describe(Fields<Renderer>& f) {
    f("material", &Renderer::shared_);
}

std::shared_ptr<Material> Renderer::material() {
    // Made at the first call and kept, so later calls return the same copy; with no shared
    // material a plain Lit one is made.
    if (!instance_) instance_ = shared_ ? shared_->Clone() : std::make_shared<Material>("Lit");
    return instance_;
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
    // Drops the old copy, or material() would go on returning it.
    instance_.reset();
}

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    f.Include<Renderer>();
    f("mesh", &MeshRenderer::primitive);
}

std::shared_ptr<const Mesh> MeshRenderer::mesh() const {
    return mesh_ ? mesh_ : Mesh::Primitive(primitive);
}

const Mesh* MeshRenderer::drawnMesh() const {
    return mesh_ ? mesh_.get() : Mesh::Primitive(primitive).get();
}

}  // namespace Engine
