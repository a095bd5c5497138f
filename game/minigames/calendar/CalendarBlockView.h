// CalendarBlockView: the preview block of the next appointment. It rests opaque beside the
// calendar and turns transparent while dragged; its colour survives the change of material, so
// the colours' alpha is what the transparent material shows.
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/View.h"

class CalendarBlockView : public View<> {
  public:
    static constexpr std::string_view colorName = "_Color0";

    std::shared_ptr<Engine::Material> opaqueMaterial;
    std::shared_ptr<Engine::Material> transparentMaterial;

    static void Describe(Engine::Fields<CalendarBlockView>& f);

    void SetColor(const Engine::Color& color);
    Engine::Color GetColor() const;
    // Swaps to the transparent (true) or the opaque material, keeping the colour.
    void SetTransparent(bool transparent);
    bool IsTransparent() const { return transparent_; }
    void SetVisible(bool visible);
    bool IsVisible() const;

    void Awake() override;

  private:
    Engine::Renderer* Renderer();
    // What the renderer draws with, to write to: the block's copy when it wears one, else the
    // renderer's own instance (made on first use).
    Engine::Material& Drawn(Engine::Renderer& r);

    Engine::Ref<Engine::Renderer> renderer;
    bool transparent_ = false;
    // The block's own copies of the two materials, made the first time each is worn and kept: every
    // drag picks the block up and drops it, and a fresh copy each time would cost allocations.
    std::shared_ptr<Engine::Material> opaqueCopy_, transparentCopy_;
};
