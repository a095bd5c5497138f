#include "engine/core/Time.h"

#include "engine/core/Runtime.h"

namespace Engine::Time {

float deltaTime() {
    return Runtime::Current().deltaTime;
}
float unscaledDeltaTime() {
    return Runtime::Current().unscaledDeltaTime;
}
float timeScale() {
    return Runtime::Current().timeScale;
}
void SetTimeScale(float scale) {
    Runtime::Current().timeScale = scale < 0 ? 0 : scale;
}
float fixedDeltaTime() {
    return Runtime::Current().fixedDeltaTime;
}
void SetFixedDeltaTime(float step) {
    if (step > 0) Runtime::Current().fixedDeltaTime = step;
}
double time() {
    return Runtime::Current().time;
}
double unscaledTime() {
    return Runtime::Current().unscaledTime;
}
long frameCount() {
    return Runtime::Current().FrameCount();
}

}  // namespace Engine::Time
