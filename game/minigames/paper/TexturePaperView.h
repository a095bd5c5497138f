// TexturePaperView: a paper that draws into a texture of its own by stamping a brush picture
// along the finger's path.
//
// A drag sample is mapped onto the sheet (u, v in [0, 1]) and scaled to texture pixels; the brush
// is stamped there and, from the previous sample on, every `dotDistance` pixels along the straight
// line back to it. The end of a drag does not break the path: until the next ResetPaper the first
// sample of a new drag is joined to the last one of the previous drag.
//
// A stamp adds the brush's pixels to the texture's, channel by channel (alpha too), saturating at
// full intensity, so ink builds up where the pen passes again. The brush is centred on the stamp
// and laid down turned by half a turn; only the part that falls inside the texture is drawn, so a
// stamp on the sheet's edge draws its inner half. Stamps only mark the texture changed: it is
// uploaded once per frame at most, however many stamps the frame made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/render/Texture2D.h"
#include "game/minigames/paper/PaperView.h"

class TexturePaperView : public PaperView {
  public:
    // The stamp picture; required.
    std::shared_ptr<Engine::Texture2D> brush;
    // Size of the drawing texture in pixels; each at least 1.
    std::array<std::int32_t, 2> textureSize{128, 128};
    // Spacing of stamps along a line, in texture pixels; greater than 0.
    float dotDistance = 4;

    static void Describe(Engine::Fields<TexturePaperView>& f);

    // The drawing, shown by `image`; made at creation.
    const std::shared_ptr<Engine::Texture2D>& Texture() const { return texture; }
    // Texture position of the last stamp made by Draw; empty after a reset.
    std::optional<Engine::Vector2> PrevDrawPos() const { return prevDrawPos; }

    // Makes the texture, shows it in `image` and wipes it.
    void InitTexture();
    // Stamps at start, start + s, start + 2s, ... (s = dotDistance along the line) while short of
    // `end`; `end` itself is not stamped. A spacing that is not above 0 draws nothing.
    void DrawLine(Engine::Vector2 start, Engine::Vector2 end, float spacing);
    // One stamp centred on a texture position in pixels (truncated towards zero).
    void DrawAtLocalPosition(Engine::Vector2 position);

    void ResetPaper() override;
    void Draw(Engine::Vector3 screenPosition) override;

    // Settings that cannot work are a content error naming the field, raised as the level loads.
    void Awake() override;

  private:
    std::shared_ptr<Engine::Texture2D> texture;
    std::optional<Engine::Vector2> prevDrawPos;
};
