/*
 * Plays a timed reveal driven by one age counter, which restarts whenever the component is
 * enabled. Until the age reaches the delay, the camera is shaken around a remembered home
 * position; after that, the dim and the panel are animated from the same age. Disabling in
 * mid-shake puts the camera back.
 */
#include "game/progression/screens/ScreenReveal.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"

void ScreenReveal::Describe(Engine::Fields<ScreenReveal>& f) {
    f("panel", &ScreenReveal::panel)("delay", &ScreenReveal::delay)("shake", &ScreenReveal::shake)(
        "popSeconds", &ScreenReveal::popSeconds)("dimAlpha", &ScreenReveal::dimAlpha);
}

void ScreenReveal::OnEnable() {
    age_ = 0;
    dim_ = GetComponent<Engine::UI::Image>();
    if (panel) panel->SetActive(false);
    if (dim_) dim_->color.a = 0;
    if (Engine::Camera* camera = Engine::Camera::main()) {
        camera_ = camera->transform();
        // Each shake offset is added to this fixed position, so offsets never accumulate into
        // drift.
        cameraHome_ = camera->transform()->position();
        shaking_ = shake > 0;
    }
}

void ScreenReveal::OnDisable() {
    if (shaking_) PlaceCamera({0, 0, 0});
    shaking_ = false;
}

void ScreenReveal::PlaceCamera(Engine::Vector3 offset) {
    if (camera_) camera_->SetPosition(cameraHome_ + offset);
}

void ScreenReveal::Update() {
    age_ += Engine::Time::unscaledDeltaTime();
    if (shaking_) {
        if (age_ >= delay) {
            PlaceCamera({0, 0, 0});
            shaking_ = false;
        } else if (Engine::Transform* view = camera_.get()) {
            // Here 0 <= age_ < delay, so the division is sound. The fade is applied squared:
            // halfway through the delay it leaves a quarter of the shake.
            float fade = 1 - age_ / delay;
            float t = age_ * 38;
            PlaceCamera((view->right() * std::sin(t) + view->up() * std::sin(t * 1.3f + 1)) * shake * fade *
                        fade);
        }
    }
    if (age_ < delay) return;
    if (panel && !panel->activeSelf()) panel->SetActive(true);
    // The lower bound avoids dividing by zero when popSeconds is 0.
    float u = Engine::Clamp01((age_ - delay) / std::max(0.01f, popSeconds));
    if (dim_) dim_->color.a = dimAlpha * u;
    if (panel) {
        // A small overshoot: 0.9 up past 1 and back.
        float s = 0.9f + 0.1f * u + 0.06f * std::sin(3.14159265f * u);
        // The scale is 0.9 at u = 0, 1.01 at u = 0.5 and 1 at u = 1.
        panel->transform()->localScale = {s, s, 1};
    }
}
