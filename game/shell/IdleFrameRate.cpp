/*
 * Feeds the time, input and busy state of each late update to an IdleTimer and turns the answer
 * into a frame rate request. Awake checks the authored values and creates the timer that
 * LateUpdate dereferences, so it has to run first.
 */
#include "game/shell/IdleFrameRate.h"

#include <memory>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/core/AuthoringError.h"

void IdleFrameRate::Describe(Engine::Fields<IdleFrameRate>& f) {
    f("idleFrameRate", &IdleFrameRate::idleFrameRate)("idleAfter", &IdleFrameRate::idleAfter)(
        "busyWhileActive", &IdleFrameRate::busyWhileActive);
}

void IdleFrameRate::Awake() {
    if (idleFrameRate < 1)
        ThrowAuthoringError(*this, "IdleFrameRate.idleFrameRate", "must be at least 1 frame per second");
    // Written as a negation so that NaN, which fails every ordered comparison, is refused as well.
    if (!(idleAfter >= 0)) ThrowAuthoringError(*this, "IdleFrameRate.idleAfter", "must be 0 seconds or more");
    timer_.emplace(idleAfter);
    // Input is read in the input phase, which runs only once something has asked for it.
    Engine::Input::Install(Engine::Runtime::Current());
}

void IdleFrameRate::LateUpdate() {
    const double now = Engine::Time::unscaledTime();
    SetIdle(timer_->Step(now, Engine::Input::AnyInputThisFrame(), Busy()));
}

void IdleFrameRate::OnDisable() {
    SetIdle(false);
    timer_.emplace(idleAfter);  // enabled again, it waits a whole delay
}

bool IdleFrameRate::Busy() const {
    Engine::Runtime& runtime = Engine::Runtime::Current();
    if (runtime.RunningRoutineCount() > 0) return true;
    const Engine::Scene* own = gameObject()->scene();
    int others = 0;
    for (const std::unique_ptr<Engine::Scene>& scene : runtime.Scenes())
        if (scene.get() != own && !scene->hidden) ++others;
    // One other visible scene is tolerated, as the core scene is normally there; a level on top
    // makes others 2, which counts as busy.
    if (others > 1) return true;
    for (const Engine::Ref<Engine::GameObject>& object : busyWhileActive)
        if (object && object->activeInHierarchy()) return true;
    return false;
}

void IdleFrameRate::SetIdle(bool idle) {
    // Only a change goes further, so a long idle stretch makes one request, not one per frame.
    if (idle == idle_) return;
    idle_ = idle;
    // A disable can come while the runtime is being torn down, when there is nothing left to ask.
    if (Engine::Runtime::TryCurrent()) Engine::Time::RequestFrameRate(idle ? idleFrameRate : 0);
}
