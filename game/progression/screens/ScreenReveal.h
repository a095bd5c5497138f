// ScreenReveal: a short pause before a result screen appears, so the player sees what happened
// (on the lost screen: who fell asleep). When its object is shown the dim and `panel` stay hidden
// for `delay` seconds while the main camera shakes a little; then the dim fades in and the panel
// pops up. The screen counts as shown from the start (its texts can be set, it catches input);
// only its look waits.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Image.h"

class ScreenReveal : public Engine::Component {
  public:
    Engine::Ref<Engine::GameObject> panel;
    float delay = 0.8f;        // seconds before the screen appears (unscaled time)
    float shake = 0.08f;       // world units the camera shakes by at first, easing to 0
    float popSeconds = 0.22f;  // the dim's fade in and the panel's pop
    float dimAlpha = 0.35f;    // the dim (the Image on this object) once shown

    static void Describe(Engine::Fields<ScreenReveal>& f);

    // Whether the screen has appeared.
    bool Revealed() const { return age_ >= delay; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void PlaceCamera(Engine::Vector3 offset);

    Engine::Ref<Engine::UI::Image> dim_;
    float age_ = 0;
    Engine::Ref<Engine::Transform> camera_;
    Engine::Vector3 cameraHome_{0, 0, 0};
    bool shaking_ = false;
};
