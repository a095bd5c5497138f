// MainUIPrototype: the main menu's buttons. The three shop buttons switch the hand and the camera
// to the shop view and show that shop's panel; back returns to the main view; work plays the
// camera's logo shot and fades to black, and once black fades back in while the level system swaps
// the main menu for the level of the current stage.
//
// The menu is in one of two states, mirrored by the buttons: main (the four main buttons active,
// back inactive, no panel) or a shop (the reverse, one panel active).
#pragma once

#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

class MainUIPrototype : public Engine::Component {
  public:
    static constexpr int shopHash = Engine::Animator::StringToHash("shop");
    static constexpr int mainHash = Engine::Animator::StringToHash("main");

    // The character's hand; triggers "shop" and "main".
    Engine::Ref<Engine::Animator> handAnimator;
    // The camera; states "Shop", "Main" and "Logo".
    Engine::Ref<Engine::Animator> cameraStates;
    Engine::Ref<Engine::UI::Button> watchButton;
    Engine::Ref<Engine::UI::Button> suitButton;
    Engine::Ref<Engine::UI::Button> ringButton;
    Engine::Ref<Engine::UI::Button> backButton;
    Engine::Ref<Engine::UI::Button> workButton;
    Engine::Ref<Engine::GameObject> showWatchShop;
    Engine::Ref<Engine::GameObject> showSuitShop;
    Engine::Ref<Engine::GameObject> showRingShop;
    // Overlay for FadeoutToBlack.
    Engine::Ref<Engine::UI::Image> blackImage;
    // Alpha gained per second by FadeoutToBlack.
    std::int32_t fadeSpeed = 2;

    static void Describe(Engine::Fields<MainUIPrototype>& f);

    void ShowWatchShop();
    void ShowSuitShop();
    void ShowRingShop();
    void BackToMain();
    // Starts work: the logo shot, then the fade to black of the scenes' Fade (a MissingObjectError
    // when there is none), then the fade back in and the level.
    void StartMiniGame();

    // A simpler fade on `blackImage` that nothing starts: it darkens at `fadeSpeed` alpha per
    // second until opaque (the last step may overshoot 1) and catches input meanwhile.
    Engine::Routine FadeoutToBlack(std::int32_t fadeSpeed);

    void Start() override;

  private:
    void ShowShop(Engine::GameObject* panel);
    void SetMainButtonsActive(bool active);
};
