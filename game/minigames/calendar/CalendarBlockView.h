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

    Engine::Ref<Engine::Renderer> renderer;
    bool transparent_ = false;
};
