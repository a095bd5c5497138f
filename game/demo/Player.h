// Player: the first-person walker of the glass demo. Every frame, in this order: walk (on the
// ground the "Horizontal"/"Vertical" axes set the velocity in the player's own frame, "Jump" sets
// its upward part), fall, move the character controller, look with the mouse (optionally averaged
// over the last 32 samples), turn the main camera and the player, use the zones in UseAreas on a
// fresh press of E, and hold Q for slow motion (a quarter of the time scale with a physics step
// four times finer; releasing Q puts both back). Draws the crosshair in the middle of the screen.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"

namespace Engine {
class Texture2D;
}
class UseArea;

class Player : public Engine::Component {
  public:
    static constexpr int kSamples = 32;

    float MoveSpeed = 6;   // units per second
    float JumpSpeed = 8;   // units per second, upwards
    float FallSpeed = 20;  // units per second squared
    Engine::Vector3 MoveDirection{0, 0, 0};
    float Sensitivity = 2;  // degrees per unit of mouse axis
    bool Smooth = false;    // average the mouse over kSamples frames
    std::shared_ptr<Engine::Texture2D> Crosshair;
    int CrosshairSize = 0;  // half the crosshair's side in screen pixels (screen height / 30)
    std::vector<Engine::Ref<UseArea>> UseAreas;
    float Yaw = 0, Pitch = 0;  // degrees
    std::array<float, kSamples> YawAvg{};
    std::array<float, kSamples> PitchAvg{};
    bool PrevUse = false, PrevSlowMotion = false;

    static void Describe(Engine::Fields<Player>& f);

    // The smoothing filter: `New` unchanged when Smooth is off; otherwise `New` joins the history
    // (newest first, the oldest drops out) and the mean of the newest kSamples is returned.
    float Avg(std::array<float, kSamples>& AvgValues, float New) const;

    // The crosshair's screen rectangle (origin top left).
    Engine::Rect CrosshairRect() const;

    void Start() override;
    void Update() override;
    void OnGUI() override;
};
