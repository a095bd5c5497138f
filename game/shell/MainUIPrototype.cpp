/*
 * Drives the main menu from its buttons: Start connects each button to a handler, and the handlers
 * switch the hand, the camera, the buttons and the shop panels together. The three shop handlers
 * go through ShowShop, which BackToMain mirrors step for step, so a change to one usually needs
 * its counterpart in the other. StartMiniGame leaves the menu through the Fade it finds in the
 * loaded scenes.
 */
#include "game/shell/MainUIPrototype.h"

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/progression/LevelSystem.h"
#include "game/shell/Fade.h"

void MainUIPrototype::Describe(Engine::Fields<MainUIPrototype>& f) {
    f("handAnimator", &MainUIPrototype::handAnimator)("cameraStates", &MainUIPrototype::cameraStates);
    f("watchButton", &MainUIPrototype::watchButton)("suitButton", &MainUIPrototype::suitButton)(
        "ringButton", &MainUIPrototype::ringButton)("backButton", &MainUIPrototype::backButton)(
        "workButton", &MainUIPrototype::workButton);
    f("showWatchShop", &MainUIPrototype::showWatchShop)("showSuitShop", &MainUIPrototype::showSuitShop)(
        "showRingShop", &MainUIPrototype::showRingShop);
    f("blackImage", &MainUIPrototype::blackImage)("fadeSpeed", &MainUIPrototype::fadeSpeed);
}

void MainUIPrototype::Start() {
    auto connect = [this](const Engine::Ref<Engine::UI::Button>& button, void (MainUIPrototype::*handler)()) {
        // An unset button is skipped, so a menu may leave out some of them.
        if (button) button->onClick.AddListener(this, [this, handler] { (this->*handler)(); });
    };
    connect(watchButton, &MainUIPrototype::ShowWatchShop);
    connect(suitButton, &MainUIPrototype::ShowSuitShop);
    connect(ringButton, &MainUIPrototype::ShowRingShop);
    connect(backButton, &MainUIPrototype::BackToMain);
    connect(workButton, &MainUIPrototype::StartMiniGame);
}

void MainUIPrototype::ShowWatchShop() {
    ShowShop(showWatchShop.get());
}

void MainUIPrototype::ShowSuitShop() {
    ShowShop(showSuitShop.get());
}

void MainUIPrototype::ShowRingShop() {
    ShowShop(showRingShop.get());
}

void MainUIPrototype::ShowShop(Engine::GameObject* panel) {
    if (handAnimator) {
        // Clearing the opposite trigger matters when presses come quickly: a "main" trigger still
        // waiting to be consumed would otherwise pull the hand back out of the shop view.
        handAnimator->SetTrigger(shopHash);
        handAnimator->ResetTrigger(mainHash);
    }
    if (cameraStates) cameraStates->Play("Shop");
    SetMainButtonsActive(false);
    // A single pass opens the chosen panel and closes the other two. A null panel equals none of
    // the set ones, so all of them close.
    for (Engine::GameObject* shop : {showWatchShop.get(), showSuitShop.get(), showRingShop.get()})
        if (shop) shop->SetActive(shop == panel);
}

void MainUIPrototype::BackToMain() {
    if (handAnimator) {
        handAnimator->SetTrigger(mainHash);
        handAnimator->ResetTrigger(shopHash);
    }
    if (cameraStates) cameraStates->Play("Main");
    SetMainButtonsActive(true);
    for (Engine::GameObject* shop : {showWatchShop.get(), showSuitShop.get(), showRingShop.get()})
        if (shop) shop->SetActive(false);
}

void MainUIPrototype::SetMainButtonsActive(bool active) {
    // The loop goes over pointers to the references, so the first star yields the reference, which
    // is tested for being set before its object is used.
    for (const auto* button : {&watchButton, &suitButton, &ringButton, &workButton})
        if (*button) (*button)->gameObject()->SetActive(active);
    if (backButton) backButton->gameObject()->SetActive(!active);
}

void MainUIPrototype::StartMiniGame() {
    if (cameraStates) cameraStates->Play("Logo");
    Fade* fade = Engine::FindFirstObjectByType<Fade>();
    if (!fade) throw Engine::MissingObjectError("Fade could not be found in scene.");
    // The callback runs only after the whole fade, so it holds a Ref it can test then instead of a
    // raw pointer that might dangle.
    Engine::Ref<Fade> same(fade);
    fade->FadeToBlack([same] {
        // The fade in is started while the overlay is still black, before the next scene is asked
        // for.
        if (same) same->FadeFromBlack(nullptr);
        LevelSystem::Instance().LoadNextScene();
    });
}

// The parameter hides the authored field of the same name, so the speed is whatever the caller
// passes.
Engine::Routine MainUIPrototype::FadeoutToBlack(std::int32_t fadeSpeed) {
    if (!blackImage) co_return;
    blackImage->raycastTarget = true;
    Engine::Color color = blackImage->color;
    while (blackImage && blackImage->color.a < 1) {
        // At speed 2 a frame of 0.1 seconds adds 0.2, so a clear overlay turns opaque in about
        // five such frames.
        color.a += Engine::Time::deltaTime() * static_cast<float>(fadeSpeed);
        blackImage->color = color;
        // Gives control back between steps; the loop tests blackImage again afterwards because it
        // may be gone by then.
        co_yield nullptr;
    }
}
