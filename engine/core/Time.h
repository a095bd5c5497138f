// The frame clock: scaled and unscaled frame time, global time scale and the fixed physics step.
// Values belong to the current Runtime and are set at the start of each frame.
#pragma once

namespace Engine::Time {

float deltaTime();          // scaled frame time in seconds
float unscaledDeltaTime();  // frame time in seconds, ignoring the time scale
float timeScale();
void SetTimeScale(float scale);
float fixedDeltaTime();
void SetFixedDeltaTime(float step);
double time();          // scaled seconds since the runtime started
double unscaledTime();  // unscaled seconds since the runtime started
long frameCount();

}  // namespace Engine::Time
