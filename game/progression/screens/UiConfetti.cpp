/*
 * Throws a pool of cloned images outwards from a panel's outline and animates them by hand. Burst
 * grows the pool as needed and gives each active piece its start place, velocity, spin and colour;
 * Update then moves the pieces and deactivates those whose lifetime is over. A piece's active flag
 * is what marks it as flying, so Burst, Update and Flying all rely on it.
 */
#include "game/progression/screens/UiConfetti.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "libs/Orv.Random/Random.h"

namespace {
constexpr float kPi = 3.14159265f;
}

void UiConfetti::Describe(Engine::Fields<UiConfetti>& f) {
    f("piece", &UiConfetti::piece)("around", &UiConfetti::around)("colors", &UiConfetti::colors)(
        "count", &UiConfetti::count);
    f("minSpeed", &UiConfetti::minSpeed)("maxSpeed", &UiConfetti::maxSpeed)("gravity", &UiConfetti::gravity)(
        "lifetime", &UiConfetti::lifetime)("randomSeed", &UiConfetti::randomSeed);
}

void UiConfetti::OnEnable() {
    Burst();
}

void UiConfetti::Burst() {
    if (!piece) return;
    for (Piece& p : pieces_)
        if (p.rect) p.rect->gameObject()->SetActive(false);
    Orv::Random::Random random(randomSeed);
    auto uniform = [&random](float lo, float hi) { return lo + (hi - lo) * float(random.NextDouble()); };
    Engine::Vector2 centre{0, 0}, half{300, 300};
    if (around) {
        centre = around->anchoredPosition;
        half = around->sizeDelta * 0.5f;
    }
    // Clamped before the cast, because a negative count would become a huge unsigned number.
    std::size_t wanted = std::size_t(std::max<std::int32_t>(0, count));
    // Clones are kept between bursts, so only the shortfall is created. If count drops from 90 to
    // 60, pieces 60 to 89 stay in the pool, inactive.
    while (pieces_.size() < wanted) {
        Engine::UI::Image* clone = Engine::Instantiate(*piece, gameObject());
        auto* rect = dynamic_cast<Engine::RectTransform*>(clone->gameObject()->transform());
        if (!rect) break;
        Piece made;
        made.rect = rect;
        made.image = clone;
        pieces_.push_back(made);
    }
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        if (!p.rect || !p.image) continue;
        bool active = i < wanted;
        p.rect->gameObject()->SetActive(active);
        if (!active) continue;
        // Out from a point on the panel's outline: its top edge or one of its sides.
        float side = uniform(0, 1);
        Engine::Vector2 at, out;
        // Half of the pieces leave from the top edge and a quarter from each side. On the top edge
        // the direction leans outwards with the distance from the middle: straight up at the
        // centre, (0.6, 1) at the right corner.
        if (side < 0.5f) {
            at = {uniform(-half.x, half.x), half.y};
            out = {at.x / half.x * 0.6f, 1};
        } else {
            float sign = side < 0.75f ? -1.0f : 1.0f;
            at = {sign * half.x, uniform(-half.y * 0.2f, half.y)};
            out = {sign, uniform(0.5f, 1.4f)};
        }
        p.rect->anchorMin = p.rect->anchorMax = {0.5f, 0.5f};
        p.rect->anchoredPosition = centre + at;
        // Normalizing first keeps the lean of the direction from changing the speed.
        p.velocity = glm::normalize(out) * uniform(minSpeed, maxSpeed);
        p.angle = uniform(0, 360);
        p.spin = uniform(-540, 540);
        p.flutter = uniform(0, 2 * kPi);
        p.age = uniform(-0.15f, 0);  // a ragged start rather than one flat sheet
        p.color = colors.empty() ? p.image->color : colors[i % colors.size()];
        p.image->color = p.color;
    }
}

std::size_t UiConfetti::Flying() const {
    std::size_t n = 0;
    // Pieces still waiting at a negative age are active, so they count too.
    for (const Piece& p : pieces_) n += p.rect && p.rect->gameObject()->activeSelf() ? 1 : 0;
    return n;
}

void UiConfetti::Update() {
    const float dt = Engine::Time::unscaledDeltaTime();
    for (Piece& p : pieces_) {
        if (!p.rect || !p.image || !p.rect->gameObject()->activeSelf()) continue;
        p.age += dt;
        // A piece with age -0.1 stays at its starting point until 0.1 seconds have passed.
        if (p.age < 0) continue;
        if (p.age >= lifetime) {
            p.rect->gameObject()->SetActive(false);
            continue;
        }
        p.velocity.y -= gravity * dt;
        // The exponential makes the slowing independent of the frame rate: two steps of 0.05 s
        // multiply to the same factor as one of 0.1 s. About 30% of the speed is left after one
        // second, gravity aside.
        p.velocity *= std::exp(-1.2f * dt);  // air slows the paper
        p.rect->anchoredPosition += p.velocity * dt;
        p.angle += p.spin * dt;
        p.flutter += 9 * dt;
        p.rect->SetLocalEulerAngles({0, 0, p.angle});
        // A tumbling strip shows its face and its edge in turn.
        p.rect->localScale = {std::max(0.15f, std::abs(std::cos(p.flutter))), 1, 1};
        Engine::Color c = p.color;
        // Scales the alpha of the stored colour, not of the image, so the fade does not compound
        // each frame. With a lifetime of 2.6 a piece is at full alpha until 2.2 and at half at
        // 2.4.
        c.a *= Engine::Clamp01((lifetime - p.age) / 0.4f);
        p.image->color = c;
    }
}
