// Clock: the frame clock of one runtime. Scaled and unscaled frame time, the global time scale, the
// fixed physics step and the frame rate the game asks the platform for. Only the runtime advances
// it (once per frame); everything else reads it, through Engine::Time or Runtime::clock(). The time
// scale, the fixed step and the requested frame rate are settings anyone may change; a frame's
// delta can be forced only through SetFrameDelta, for tests and tools that step hooks without a
// whole frame.
#pragma once

namespace Engine {

class Clock {
  public:
    float deltaTime() const { return deltaTime_; }  // scaled seconds of this frame (fixed step inside it)
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    double time() const { return time_; }  // scaled seconds since the runtime started
    double unscaledTime() const { return unscaledTime_; }
    long frameCount() const { return frameCount_; }
    // Frames per second the game asks for; 0 asks for none (the display's own rate).
    int requestedFrameRate() const { return requestedFrameRate_; }

    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    void SetFixedDeltaTime(float step) {
        if (step > 0) fixedDeltaTime_ = step;
    }
    void RequestFrameRate(int framesPerSecond) {
        requestedFrameRate_ = framesPerSecond > 0 ? framesPerSecond : 0;
    }
    // Sets this frame's deltas as a frame of `unscaledDt` would, without advancing the time.
    void SetFrameDelta(float unscaledDt) {
        unscaledDeltaTime_ = unscaledDt;
        deltaTime_ = unscaledDt * timeScale_;
    }

  private:
    friend class Runtime;
    // Starts a frame of `dt` unscaled seconds.
    void BeginFrame(float dt) {
        ++frameCount_;
        SetFrameDelta(dt);
        unscaledTime_ += dt;
        time_ += deltaTime_;
    }
    // The fixed steps run with deltaTime equal to the step, then the frame's delta is restored.
    void OverrideDelta(float dt) { deltaTime_ = dt; }

    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1, fixedDeltaTime_ = 0.02f;
    double time_ = 0, unscaledTime_ = 0;
    long frameCount_ = 0;
    int requestedFrameRate_ = 0;
};

}  // namespace Engine
