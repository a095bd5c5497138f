// The frame clock: scaled and unscaled frame time, global time scale, the fixed physics step and the
// requested frame rate.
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
// The frame rate the game asks for, in frames per second, for instance a lower one while the screen
// shows little motion, to spare the battery. 0 (the default, and what negative values become) asks
// for none: frames come at the display's rate. A windowed backend never goes faster than the
// display for it and picks it up at the frame's present; headless runs step fixed times and
// ignore it.
int requestedFrameRate();
void RequestFrameRate(int framesPerSecond);

}  // namespace Engine::Time
