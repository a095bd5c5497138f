// Renderers: components that draw geometry with a material.
//
// A renderer references a shared material. material() gives the renderer its own copy the first
// time it is called, so that changing a property ("_Level" of one sleep bar) leaves every other
// renderer of the shared material alone; sharedMaterial() is the material as authored.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace Engine {

class Renderer : public Component {
  public:
    static void Describe(Fields<Renderer>& f);

    // The renderer's own material instance (made from the shared one on first call, then kept).
    // A renderer without a material gets a fresh "Lit" one.
    std::shared_ptr<Material> material();
    // The material in use: the renderer's instance when it has one, else the shared one.
    std::shared_ptr<Material> activeMaterial() const { return instance_ ? instance_ : shared_; }
    std::shared_ptr<Material> sharedMaterial() const { return shared_; }
    // Replaces the material; the renderer's own instance, if any, is dropped.
    void SetMaterial(std::shared_ptr<Material> material);
    void SetSharedMaterial(std::shared_ptr<Material> material) { SetMaterial(std::move(material)); }
    bool HasMaterialInstance() const { return instance_ != nullptr; }

    // Whether a camera took this renderer in in the last frame drawn (its bounds inside the
    // view, whether or not something in front hid it). Never, where no frame is drawn.
    bool isVisible() const { return seenInFrame_ != 0 && seenInFrame_ == FramesDrawn(); }
    // The frames drawn by this process's graphics device so far: 0 in a run that draws none.
    static std::uint64_t FramesDrawn();

  private:
    friend class RendererVisibility;
    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> instance_;
    std::uint64_t seenInFrame_ = 0;
};

// For the graphics device: counts the frames it draws and marks the renderers its cameras see.
class RendererVisibility {
  public:
    static void BeginFrame();
    static void Seen(Renderer& r) { r.seenInFrame_ = Renderer::FramesDrawn(); }
};

class MeshRenderer : public Renderer {
  public:
    // The built-in mesh to draw when no mesh has been set in code.
    PrimitiveType primitive = PrimitiveType::Cube;

    static void Describe(Fields<MeshRenderer>& f);

    std::shared_ptr<const Mesh> mesh() const;
    // The same mesh, for a look that keeps no share of it (no reference count touched).
    const Mesh* drawnMesh() const;
    void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }

  private:
    std::shared_ptr<const Mesh> mesh_;
};

}  // namespace Engine

OH_ENUM_NAMES(Engine::PrimitiveType, {"None", Engine::PrimitiveType::None},
              {"Cube", Engine::PrimitiveType::Cube}, {"Quad", Engine::PrimitiveType::Quad},
              {"Plane", Engine::PrimitiveType::Plane}, {"Cylinder", Engine::PrimitiveType::Cylinder},
              {"Sphere", Engine::PrimitiveType::Sphere});
