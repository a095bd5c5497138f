/*
 * Forwards every call to the clock of the current Runtime and holds no state of its own, so the
 * same call can give another answer once a different runtime is current.
 */
#include "engine/core/Time.h"

#include "engine/core/Runtime.h"

namespace Engine::Time {

float deltaTime() {
    return Runtime::Current().clock().deltaTime();
}
float unscaledDeltaTime() {
    return Runtime::Current().clock().unscaledDeltaTime();
}
float timeScale() {
    return Runtime::Current().clock().timeScale();
}
void SetTimeScale(float scale) {
    Runtime::Current().clock().SetTimeScale(scale);
}
float fixedDeltaTime() {
    return Runtime::Current().clock().fixedDeltaTime();
}
void SetFixedDeltaTime(float step) {
    Runtime::Current().clock().SetFixedDeltaTime(step);
}
double time() {
    return Runtime::Current().clock().time();
}
double unscaledTime() {
    return Runtime::Current().clock().unscaledTime();
}
long frameCount() {
    return Runtime::Current().clock().frameCount();
}
int requestedFrameRate() {
    return Runtime::Current().clock().requestedFrameRate();
}
// The value goes on unchanged; turning negative rates into 0 is left to the clock.
void RequestFrameRate(int framesPerSecond) {
    Runtime::Current().clock().RequestFrameRate(framesPerSecond);
}

}  // namespace Engine::Time
