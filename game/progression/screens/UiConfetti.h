// UiConfetti: a burst of paper confetti in the interface, drawn over the dimmed level and around
// a result panel (the won screen), so the win reads bright rather than muted behind the dim.
// Each time its object is shown, `count` pieces are cloned from the inactive `piece` image, thrown
// out from the edges of `around` and left to tumble down under gravity, fading at the end of their
// life. Pieces move in the canvas's reference pixels and on unscaled time. The draws come from a
// generator seeded with `randomSeed`, so every burst looks the same (screenshots stay stable).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Image.h"

class UiConfetti : public Engine::Component {
  public:
    // The inactive image each piece is cloned from (under this object).
    Engine::Ref<Engine::UI::Image> piece;
    // The panel the pieces burst out around; anchored at a point (its size is its sizeDelta).
    Engine::Ref<Engine::RectTransform> around;
    std::vector<Engine::Color> colors;
    std::int32_t count = 90;
    float minSpeed = 650, maxSpeed = 1400;  // reference pixels per second
    float gravity = 1700;                   // reference pixels per second squared
    float lifetime = 2.6f;                  // seconds
    std::int32_t randomSeed = 1;

    static void Describe(Engine::Fields<UiConfetti>& f);

    void Burst();
    // Pieces still flying.
    std::size_t Flying() const;

    void OnEnable() override;
    void Update() override;

  private:
    struct Piece {
        Engine::Ref<Engine::RectTransform> rect;
        Engine::Ref<Engine::UI::Image> image;
        Engine::Vector2 velocity{0, 0};
        float spin = 0, angle = 0, flutter = 0, age = 0;
        Engine::Color color;
    };
    std::vector<Piece> pieces_;
};
