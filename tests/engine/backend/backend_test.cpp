// The SDL/OpenGL backend without a display: offscreen frames, read back the right way up.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

// Must come before the GL header, which declares prototypes such as glBindFramebuffer only when
// this is defined; the last test calls those functions directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "engine/backend/Backend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEvents.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiModule.h"
#include "tests/ModuleSetup.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterUiModule(); });

using namespace Engine;

namespace {

// Rows are stored top first with four bytes per pixel, so (20, 5) in a 40 pixel wide image starts
// at byte (5 * 40 + 20) * 4 = 880. Nothing checks the range: x and yFromTop must lie inside the
// image.
std::array<int, 4> PixelAt(const Image& img, int x, int yFromTop) {
    const std::uint8_t* p = img.rgba.data() + (std::size_t(yFromTop) * img.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// With captureFrames false the frame goes straight to the window's framebuffer and CaptureFrame
// returns false, so a caller has to read the pixels through GL itself.
std::unique_ptr<Backend> Offscreen(int w, int h, bool captureFrames = true) {
    BackendOptions o;
    o.headless = true;
    o.render = true;
    o.captureFrames = captureFrames;
    o.width = w;
    o.height = h;
    return CreateBackend(o);
}

}  // namespace

TEST(OffscreenBackend, SetsTheScreenSizeAndRenders) {
    auto backend = Offscreen(64, 48);
    EXPECT_TRUE(backend->Renders());
    EXPECT_EQ(Screen::width(), 64);
    EXPECT_EQ(Screen::height(), 48);
    Image none;
    // Before the first Present there is no frame to hand out, and CaptureFrame says so with false
    // rather than with a blank image.
    EXPECT_FALSE(backend->CaptureFrame(none)) << "nothing drawn yet";
    EXPECT_TRUE(backend->PollEvents());
    EXPECT_FALSE(backend->IsSuspended());
}

TEST(OffscreenBackend, CapturesClearColourAndAQuadInTheTopHalf) {
    auto backend = Offscreen(40, 40);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* camObj = GameObject::Create("Camera", &s);
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 1;  // the view spans -1..1 both ways on a square screen
    cam->backgroundColor = Color::FromHex("#204060");
    camObj->transform()->localPosition = {0, 0, 5};

    // A red unlit quad covering the top half of the view.
    auto* quad = GameObject::Create("Quad", &s);
    auto* r = quad->AddComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Quad;
    auto mat = std::make_shared<Material>("Unlit");
    mat->SetColor("_Color0", Color::FromHex("#FF0000"));
    r->SetMaterial(mat);
    // Centred at y 0.5 with height 1, the quad spans y 0 to 1, and its width of 2 spans x -1 to 1.
    // Row 5 has its centre at y = 1 - 5.5 / 20 = 0.725, inside the quad; row 35 is at -0.775,
    // below it.
    quad->transform()->localPosition = {0, 0.5f, 0};
    quad->transform()->localScale = {2, 1, 1};

    rt.Tick(1 / 60.0f);
    backend->Present();
    Image img;
    ASSERT_TRUE(backend->CaptureFrame(img));
    ASSERT_EQ(img.width, 40);
    ASSERT_EQ(img.height, 40);
    EXPECT_EQ(PixelAt(img, 20, 5), (std::array<int, 4>{255, 0, 0, 255})) << "row 5 from the top is the quad";
    // The bytes must equal the hex digits exactly, so no colour conversion may creep in between
    // the camera's background and the captured image.
    EXPECT_EQ(PixelAt(img, 20, 35), (std::array<int, 4>{0x20, 0x40, 0x60, 255}))
        << "the bottom shows the clear colour";
}

TEST(OffscreenBackend, ShadersDifferOnlyInTheirVersionLine) {
    for (std::string name : {"Lit", "LitFlat", "Unlit", "Bar", "Grid", "Overlay"})
        for (bool fragment : {false, true}) {
            std::string gl = GraphicsDevice::ShaderSource(name, fragment, GraphicsDevice::Dialect::GL33);
            std::string es = GraphicsDevice::ShaderSource(name, fragment, GraphicsDevice::Dialect::GLES30);
            // Keeps everything from the first newline on, which drops the version line, the one
            // place where the two dialects may differ.
            auto body = [](const std::string& s) { return s.substr(s.find('\n')); };
            // Searching backwards from position 0 can only match at the very start, so this is a
            // starts-with test; any other result is npos.
            EXPECT_EQ(gl.rfind("#version 330 core\n", 0), 0u);
            EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
            EXPECT_EQ(body(gl), body(es)) << name;
        }
}

TEST(OffscreenBackend, PlatformEventsBecomeRawInputAndCloseEndsTheLoop) {
    auto backend = Offscreen(200, 100);
    Runtime rt;
    rt.CreateScene("S");
    // Each round below goes the same way: push SDL events, let PollEvents drain them, Tick once,
    // then ask Input what that frame saw.
    Input::Install(rt);

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;  // window pixels from the top
    SDL_PushEvent(&e);
    // SDL_Event is a union, so without clearing it the bytes of the button event would be read
    // back as fields of the key event.
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&e);
    ASSERT_TRUE(backend->PollEvents());
    rt.Tick(1 / 60.0f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The window is 100 high and SDL counts y from the top, so y 20 becomes 100 - 20 = 80.
    EXPECT_EQ(Input::mousePosition(), Vector3(10, 80, 0)) << "screen positions count from the bottom";
    EXPECT_TRUE(Input::GetKeyDown("space"));

    // The mouse release and the touch are queued together, so one PollEvents and one Tick must
    // report both in the same frame.
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;
    SDL_PushEvent(&e);
    // A touch: normalised window coordinates.
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    SDL_PushEvent(&e);
    ASSERT_TRUE(backend->PollEvents());
    rt.Tick(1 / 60.0f);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The normalised touch scales to the window: 0.25 * 200 = 50 and 0.5 * 100 = 50. The finger's
    // position replaces the mouse's, which was pushed earlier.
    EXPECT_EQ(Input::mousePosition(), Vector3(50, 50, 0)) << "a lone finger is the primary pointer";

    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(backend->PollEvents());
}

namespace {
// Keeps the pointer ids in the order the presses arrive, so a test can check both who was pressed
// and how often.
struct DownRecorder : Component, IPointerDownHandler {
    std::vector<int> ids;
    void OnPointerDown(PointerEventData& e) override { ids.push_back(e.pointerId); }
};
}  // namespace

TEST(OffscreenBackend, EachFingerIsItsOwnPointerOnTheWidgetUnderIt) {
    auto backend = Offscreen(200, 100);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    Input::Install(rt);
    // The canvas and the pad are built dormant, so their components and layout are all in place
    // before Activate wakes the tree.
    auto* canvas = GameObject::CreateDormant("Canvas", s, nullptr, true);
    auto* c = canvas->AddComponent<Canvas>();
    c->scaleMode = CanvasScaleMode::ConstantPixelSize;
    auto* pad = GameObject::CreateDormant("Pad", s, canvas, true);
    auto* rect = static_cast<RectTransform*>(pad->transform());
    // Anchors at opposite corners with no extra size stretch the pad over the whole canvas, so a
    // touch anywhere in the window lands on it.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    pad->AddComponent<UI::Image>();
    auto* rec = pad->AddComponent<DownRecorder>();
    rt.Activate(*canvas);

    // Both fingers press the same point, the middle of the pad, and differ only in their SDL ids.
    for (long long finger : {501LL, 502LL}) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.fingerId = finger;
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.5f;
        SDL_PushEvent(&e);
    }
    ASSERT_TRUE(backend->PollEvents());
    rt.Tick(1 / 60.0f);
    // Pointer ids are small numbers given in order of arrival, 0 for finger 501 and 1 for 502, not
    // SDL's own finger ids.
    EXPECT_EQ(rec->ids, (std::vector<int>{0, 1}));
}

TEST(OffscreenBackend, Gles30DialectBuildsAndDrawsOnAGlesContext) {
    auto backend = Offscreen(32, 32);  // SDL's offscreen video is up
    // Creating a context makes it current, so the backend's context and window are remembered here
    // and put back at the end, before the backend is torn down.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    // SDL reads these attributes when the window and the context are created, so they have to be
    // set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("gles", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    // A machine without GLES 3.0 skips the test instead of failing it. The context is also null
    // when the window could not be made, hence the separate check before destroying it.
    if (!context) {
        if (window) SDL_DestroyWindow(window);
        GTEST_SKIP() << "no GLES 3.0 context here: " << SDL_GetError();
    }
    {
        // The inner scope destroys the device while the GLES context still exists and is current;
        // its GL objects could not be released after the context is deleted below.
        GraphicsDevice device(GraphicsDevice::Dialect::GLES30, 0);
        Runtime rt;
        Scene& s = rt.CreateScene("S");
        auto* cam = GameObject::Create("Camera", &s)->AddComponent<Camera>();
        cam->backgroundColor = Color::FromHex("#3DBE8B");
        device.RenderFrame(&rt, 32, 32);
        Image img;
        ASSERT_TRUE(device.ReadFrame(img));
        // The scene holds a camera and no meshes, so the centre pixel is the background colour.
        EXPECT_EQ(PixelAt(img, 16, 16), (std::array<int, 4>{0x3D, 0xBE, 0x8B, 255}));
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_GL_MakeCurrent(previousWindow, previous);
}

// Drawn straight into the offscreen driver's surface (framebuffer 0, never swapped headless), a
// frame holds exactly the pixels of the same frame drawn into the device's own framebuffer:
// depth, blending, culling and the user interface on top alike.
TEST(OffscreenBackend, AFrameDrawnStraightIntoTheWindowEqualsTheCapturedOne) {
    const int w = 48, h = 64;
    // Each call builds its own backend, runtime and scene and tears them down on return, so the
    // two frames share no state and differ only in where they are drawn.
    auto frameOf = [&](bool capture) {
        auto backend = Offscreen(w, h, capture);
        Runtime rt;
        Scene& s = rt.CreateScene("S");
        auto* camObj = GameObject::Create("Camera", &s);
        camObj->transform()->localPosition = {0, 0.3f, 5};
        camObj->AddComponent<Camera>()->backgroundColor = Color::FromHex("#204060");
        auto add = [&](PrimitiveType type, Vector3 pos, const char* hex, bool transparent) {
            auto* o = GameObject::Create("Mesh", &s);
            o->transform()->localPosition = pos;
            o->transform()->localRotation = EulerDegrees({20, 30, 0});
            auto* r = o->AddComponent<MeshRenderer>();
            r->primitive = type;
            auto m = std::make_shared<Material>("Lit");
            m->SetColor("_Color0", Color::FromHex(hex));
            m->transparent = transparent;
            r->SetMaterial(m);
        };
        add(PrimitiveType::Cube, {0, 0, 0}, "#E8505B", false);
        add(PrimitiveType::Sphere, {0.4f, 0.2f, 0.5f}, "#3DBE8B", false);
        // The last two hex digits are alpha, 0x80 / 255 or about 0.5. At z 1 this cube is nearer
        // to the camera at z 5 than the others, so it blends over what is behind it.
        add(PrimitiveType::Cube, {-0.3f, -0.2f, 1}, "#F0C04080", true);
        auto* canvas = GameObject::CreateDormant("Canvas", s, nullptr, true);
        canvas->AddComponent<Canvas>()->scaleMode = CanvasScaleMode::ConstantPixelSize;
        auto* panel = GameObject::CreateDormant("Panel", s, canvas, true);
        auto* rect = static_cast<RectTransform*>(panel->transform());
        rect->sizeDelta = {20, 10};
        panel->AddComponent<UI::Image>()->color = Color{1, 1, 1, 0.5f};
        rt.Activate(*canvas);
        rt.Tick(1 / 60.0f);
        backend->Present();
        // Two empty frames would also be equal, so each one must have drawn something.
        EXPECT_GT(backend->LastRenderStats().drawCalls, 0);
        Image img;
        if (capture) {
            EXPECT_TRUE(backend->CaptureFrame(img));
            return img;
        }
        EXPECT_FALSE(backend->CaptureFrame(img)) << "a frame drawn into the window is not kept";
        img.width = w;
        img.height = h;
        img.rgba.assign(std::size_t(w) * h * 4, 0);
        std::vector<std::uint8_t> raw(img.rgba.size());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Rows are packed without padding, so row y starts at exactly y * w * 4 in raw.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // glReadPixels delivers the bottom row first while Image keeps the top row first, so the
        // rows are swapped: row 0 is copied from raw row 63.
        for (int y = 0; y < h; ++y)
            std::copy_n(raw.data() + std::size_t(h - 1 - y) * w * 4, w * 4,
                        img.rgba.data() + std::size_t(y) * w * 4);
        return img;
    };
    Image captured = frameOf(true);
    Image direct = frameOf(false);
    ASSERT_EQ(captured.rgba.size(), direct.rgba.size());
    // Counts whole pixels rather than bytes: each step of 4 compares one RGBA group. The size
    // check above keeps the index valid for both images.
    int differing = 0;
    for (std::size_t i = 0; i < captured.rgba.size(); i += 4)
        differing += std::equal(&captured.rgba[i], &captured.rgba[i] + 4, &direct.rgba[i]) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    // The centre must differ from the corner, otherwise two uniformly filled frames would pass the
    // comparison.
    EXPECT_NE(PixelAt(captured, w / 2, h / 2), PixelAt(captured, 0, 0)) << "the frame shows something";
}
