// RawImage: a texture shown as it is (a drawing surface, a chart), over `uvRect` of it.
#pragma once

#include <memory>

#include "engine/render/Texture2D.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};

    static void Describe(Fields<RawImage>& f);
    void Populate(const Rect& localRect, const UiDrawContext& ctx) override;
};

}  // namespace Engine::UI
