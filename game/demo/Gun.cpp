/*
 * Looks up the animation and the sound once in Start, then polls the mouse button each frame and
 * fires when it goes from up to down. Animation, sound and camera are each optional: a missing one
 * skips its own effect and the shot still counts.
 */
#include "game/demo/Gun.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/demo/ShatterableGlassInfo.h"

using namespace Engine;

void Gun::Describe(Fields<Gun>& f) {
    f("GunObject", &Gun::GunObject);
}

void Gun::Start() {
    if (GameObject* gun = GunObject.get()) GunAnimation = gun->GetComponent<Animation>();
    SoundEmmiter = gameObject()->GetComponent<AudioSource>();
}

void Gun::Update() {
    const bool down = Input::GetMouseButton(0);
    if (down && !MousePrev) {
        ++shots_;
        if (Animation* animation = GunAnimation.get()) {
            // Stopped first so that the clip starts over when the previous shot's is still
            // running.
            animation->Stop();
            animation->Play("Fire");
        }
        if (AudioSource* sound = SoundEmmiter.get()) sound->Play();
        if (Camera* camera = Camera::main()) {
            Ray ray =
                camera->ScreenPointToRay(Vector2(float(Screen::width() / 2), float(Screen::height() / 2)));
            RaycastHit hit;
            // The order matters: the collider is tested before its object is read for the tag.
            if (Physics::Raycast(ray, hit) && hit.collider &&
                hit.collider->gameObject()->CompareTag("ShatterableGlass"))
                hit.collider->gameObject()->SendMessage(
                    "Shatter3D", ShatterableGlassInfo(hit.point, transform()->forward()));
        }
    }
    // Saved on every frame, pressed or not: a button held for three frames fires on the first
    // only, and releasing it arms the next shot.
    MousePrev = down;
}
