#include "engine/backend/sdl_gl/SdlGlBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputEvents.h"
#include "engine/render/GraphicsDevice.h"

namespace Engine {
namespace {

void SendPointer(int id, Input::PointerPhase phase, Vector2 position) {
    Input::QueuePointer({id, phase, position});
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Frames to be read back go to the device's framebuffer, unless the window is never swapped
// (headless): then the window's own buffer keeps them.
GraphicsDevice::FrameTarget FrameTargetFor(const BackendOptions& options) {
    if (!options.captureFrames) return GraphicsDevice::FrameTarget::Window;
    return options.headless ? GraphicsDevice::FrameTarget::KeptWindow
                            : GraphicsDevice::FrameTarget::Offscreen;
}

}  // namespace

SdlGlBackend::SdlGlBackend(const BackendOptions& options) : options_(options) {
    // Touches must not also arrive as mouse clicks: each finger is its own pointer.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (options.headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    int initResult = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (options.headless) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (initResult != 0)
        throw std::runtime_error(
            std::string("cannot start SDL video") +
            (options.headless ? " (offscreen driver)" : " (is there a display? try --headless)") + ": " +
            SDL_GetError());

    // The video subsystem and the GL driver stay loaded for the rest of the process: a later
    // backend (tests make many) starts without reloading Mesa, and the driver's own allocations
    // stay attributable to it when a leak checker looks at exit.
    static const bool keptLoaded = [] {
        bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        return ok && SDL_GL_LoadLibrary(nullptr) == 0;
    }();
    (void)keptLoaded;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Drawn straight into, the window's own buffer must hold what the offscreen one holds.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.headless) flags |= SDL_WINDOW_HIDDEN;
    int w = std::max(1, options.width), h = std::max(1, options.height);
    window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open a window: " + why);
    }
    if (!options.icon.rgba.empty() &&
        options.icon.rgba.size() == std::size_t(options.icon.width) * std::size_t(options.icon.height) * 4) {
        // SDL copies the pixels, so the surface only borrows the option's buffer for this call.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(options.icon.rgba.data()), options.icon.width, options.icon.height, 32,
            options.icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot create an OpenGL 3.3 core context: " + why);
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (!options.headless) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0)
        refreshSeconds_ = 1.0 / mode.refresh_rate;

    try {
        device_ = std::make_unique<GraphicsDevice>(GraphicsDevice::Dialect::GL33);
    } catch (...) {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw;
    }
    UpdateScreen();
    // The window's memory is claimed by the driver's threads while the first scenes load.
    device_->ClearWindowAhead(pixelWidth_, pixelHeight_, FrameTargetFor(options_));
}

SdlGlBackend::~SdlGlBackend() {
    SDL_GL_MakeCurrent(window_, context_);
    device_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlGlBackend::UpdateScreen() {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (dw <= 0 || dh <= 0) dw = ww, dh = wh;
    if (options_.headless) dw = std::max(1, options_.width), dh = std::max(1, options_.height);
    pixelWidth_ = std::max(1, dw);
    pixelHeight_ = std::max(1, dh);
    pixelsPerPoint_ = ww > 0 ? float(pixelWidth_) / float(ww) : 1.0f;
    float dpi = 96;
    float ddpi = 0;
    if (!options_.headless &&
        SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        dpi = ddpi;
    Screen::Set(pixelWidth_, pixelHeight_, dpi);
    Screen::SetSafeArea(SafeAreaFor(options_, pixelWidth_, pixelHeight_));
}

int SdlGlBackend::PointerIdForFinger(long long fingerId, bool allocate) {
    if (auto it = fingers_.find(fingerId); it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    // The smallest id not in use, so that a lone finger is pointer 0 like the mouse.
    int id = 0;
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [f, p] : fingers_) taken = taken || p == id;
        if (!taken) break;
    }
    fingers_[fingerId] = id;
    return id;
}

void SdlGlBackend::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != SDL_GetWindowID(window_)) break;
            Input::QueueActivity();
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateScreen();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    if (!options_.headless) suspended_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_EXPOSED:
                    suspended_ = false;
                    UpdateScreen();
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            suspended_ = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            suspended_ = false;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button != SDL_BUTTON_LEFT) {
                Input::QueueActivity();
                break;
            }
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            mouseDown_ = down;
            Vector2 p(e.button.x * pixelsPerPoint_, e.button.y * pixelsPerPoint_);
            SendPointer(0, down ? Input::PointerPhase::Down : Input::PointerPhase::Up, p);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            SendPointer(0, Input::PointerPhase::Move,
                        Vector2(e.motion.x * pixelsPerPoint_, e.motion.y * pixelsPerPoint_));
            Input::QueueMouseMotion(
                Vector2(e.motion.xrel * pixelsPerPoint_, e.motion.yrel * pixelsPerPoint_));
            break;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID) Input::QueueActivity();
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            bool down = e.type == SDL_FINGERDOWN, up = e.type == SDL_FINGERUP;
            int id = PointerIdForFinger(static_cast<long long>(e.tfinger.fingerId), down);
            if (id < 0) break;
            Vector2 p(e.tfinger.x * pixelWidth_, e.tfinger.y * pixelHeight_);
            SendPointer(id,
                        down ? Input::PointerPhase::Down
                        : up ? Input::PointerPhase::Up
                             : Input::PointerPhase::Move,
                        p);
            if (up) fingers_.erase(static_cast<long long>(e.tfinger.fingerId));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) {
                Input::QueueActivity();  // a key held down
                break;
            }
            std::string name = Lower(SDL_GetKeyName(e.key.keysym.sym));
            if (!name.empty())
                Input::QueueKey(name, e.type == SDL_KEYDOWN);
            else
                Input::QueueActivity();
            break;
        }
        default:
            break;
    }
}

bool SdlGlBackend::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (!options_.headless) {
        Uint32 f = SDL_GetWindowFlags(window_);
        if (f & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) suspended_ = true;
        ApplyCursorLock();
    }
    return !quit_;
}

void SdlGlBackend::ApplyCursorLock() {
    int mode = static_cast<int>(Cursor::lockState());
    if (mode == cursorMode_) return;
    cursorMode_ = mode;
    SDL_SetRelativeMouseMode(mode == static_cast<int>(CursorLockMode::Locked) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(window_, mode == static_cast<int>(CursorLockMode::None) ? SDL_FALSE : SDL_TRUE);
}

void SdlGlBackend::WaitForEvent() {
    SDL_WaitEvent(nullptr);
}

void SdlGlBackend::Present() {
    SDL_GL_MakeCurrent(window_, context_);
    device_->RenderFrame(Runtime::TryCurrent(), pixelWidth_, pixelHeight_, FrameTargetFor(options_));
    if (options_.headless) {
        // Without a swap nothing forces the work to finish; do it here so frame costs are real.
        device_->Finish();
        return;
    }
    device_->BlitToWindow(pixelWidth_, pixelHeight_);
    SDL_GL_SwapWindow(window_);
    Runtime* runtime = Runtime::TryCurrent();
    Pace(runtime ? runtime->clock().requestedFrameRate() : 0);
}

// A display that ignores the swap interval (a virtual X server) would let the loop run as fast as
// it can; with vsync asked for, frames are held to the display's refresh rate, and to the rate the
// game requests when that is lower. The waits sleep: a frame that starts a fraction of a
// millisecond late costs less than a core kept busy.
void SdlGlBackend::Pace(int requestedFrameRate) {
    const double display = options_.vsync ? refreshSeconds_ : 0;
    const double requested = requestedFrameRate > 0 ? 1.0 / requestedFrameRate : 0;
    const FramePacer::Wait wait = pacer_.Plan(Now(), display, requested);
    SleepUntil(wait.sleepUntil);
    const bool byEvent = wait.orEventUntil > wait.sleepUntil && WaitForEventUntil(wait.orEventUntil);
    pacer_.Woke(Now(), byEvent);
}

double SdlGlBackend::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SdlGlBackend::SleepUntil(double until) {
    const double seconds = SecondsUntil(Now(), until);
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// SDL waits in whole milliseconds and leaves the event in the queue for PollEvents; the rest of a
// millisecond is slept.
bool SdlGlBackend::WaitForEventUntil(double until) {
    const int milliseconds = static_cast<int>(SecondsUntil(Now(), until) * 1000);
    if (milliseconds > 0 && SDL_WaitEventTimeout(nullptr, milliseconds)) return true;
    SleepUntil(until);
    return false;
}

RenderStats SdlGlBackend::PrepareScenes(Runtime& runtime) {
    SDL_GL_MakeCurrent(window_, context_);
    return device_->Prepare(runtime, pixelWidth_, pixelHeight_, FrameTargetFor(options_));
}

RenderStats SdlGlBackend::LastRenderStats() const {
    return device_->lastStats();
}

long long SdlGlBackend::TextureBytesHeld() const {
    return device_->TextureBytesHeld();
}

bool SdlGlBackend::SaveFrame(const std::string& pngPath) {
    SDL_GL_MakeCurrent(window_, context_);
    return device_->SaveFrame(pngPath);
}

bool SdlGlBackend::CaptureFrame(Image& out) {
    SDL_GL_MakeCurrent(window_, context_);
    return device_->ReadFrame(out);
}

}  // namespace Engine
