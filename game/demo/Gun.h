// Gun: fires on a fresh press of the left mouse button: plays the gun model's "Fire" clip and the
// shot sound, casts a ray from the main camera through the screen centre, and sends "Shatter3D"
// to a hit object tagged "ShatterableGlass" with the hit point and the gun's forward direction.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"

namespace Engine {
class Animation;
class AudioSource;
class GameObject;
}  // namespace Engine

class Gun : public Engine::Component {
  public:
    bool MousePrev = false;
    Engine::Ref<Engine::GameObject> GunObject;
    Engine::Ref<Engine::Animation> GunAnimation;    // on GunObject, found before the first frame
    Engine::Ref<Engine::AudioSource> SoundEmmiter;  // on the gun's own object

    static void Describe(Engine::Fields<Gun>& f);

    // Shots fired so far (a press that found the button up).
    int shots() const { return shots_; }

    void Start() override;
    void Update() override;

  private:
    int shots_ = 0;
};
