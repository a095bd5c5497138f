// bare-loop: the floor under every frame the game draws. The same SDL window and OpenGL 3.3 core
// context as the game (720x1280 by default, hidden on SDL's offscreen driver with --headless),
// and per frame only a clear, one triangle, a swap and glFinish. tools/bench.sh divides the
// game's frame costs by this program's, measured in the same run.
//
//   bare-loop [--headless] [--frames N] [--size WxH]
//
// Prints the same --bench lines as office-hours, so one parser reads both.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/BenchReport.h"
#include "app/FrameStats.h"

namespace {

// Needs a current OpenGL context. The caller gets the shader handle; a failed compile ends the
// process with code 1, so a returned handle has always compiled.
GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "bare-loop: a shader does not compile\n");
        std::exit(1);
    }
    return shader;
}

// Reads SDL's last error, so call it straight after the SDL call that failed. It returns 1 so that
// main can print and leave in one statement.
int Fail(const char* what) {
    std::fprintf(stderr, "bare-loop: %s: %s\n", what, SDL_GetError());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    long frames = 300;
    int width = 720, height = 1280;
    // An option that takes a value matches only when another argument follows, so a trailing
    // "--frames" lands in the unknown-argument branch and exits with 2.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless") {
            headless = true;
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--size" && i + 1 < argc) {
            // Both numbers must convert: "800x600" yields 2 and passes, "800" yields 1 and is
            // refused.
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "bare-loop: --size expects WxH\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "bare-loop: unknown argument %s (use --headless, --frames N, --size WxH)\n",
                         a.c_str());
            return 2;
        }
    }

    // The driver is chosen while video starts, so the hint has to come first; override priority
    // lets it win over an SDL_VIDEODRIVER environment variable.
    if (headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Fail("cannot start SDL video");
    // These attributes shape the window and context created afterwards; set later, they would not
    // affect them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (headless) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* window =
        SDL_CreateWindow("bare-loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) return Fail("cannot open a window");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return Fail("cannot create an OpenGL 3.3 core context");
    SDL_GL_MakeCurrent(window, context);
    // With a visible window the swap is asked to wait for the display's refresh, and that wait
    // falls inside the measured frame.
    if (!headless) SDL_GL_SetSwapInterval(1);

    // The corners come from a constant array indexed by gl_VertexID, so no vertex buffer is
    // needed.
    const char* vertex =
        "#version 330 core\n"
        "const vec2 p[3] = vec2[3](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.0, 0.5));\n"
        "void main() { gl_Position = vec4(p[gl_VertexID], 0.0, 1.0); }\n";
    const char* fragment =
        "#version 330 core\n"
        "out vec4 color;\n"
        "void main() { color = vec4(1.0, 0.77, 0.30, 1.0); }\n";
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    // The core profile refuses to draw without a bound vertex array object, even one with no
    // attributes.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);

    BenchReport report;
    bool quit = false;
    for (long frame = 0; frame < frames && !quit; ++frame) {
        report.BeginFrame();
        // A quit event only sets the flag: the frame in progress is still drawn and reported, then
        // the loop condition ends the run.
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        glViewport(0, 0, width, height);
        glClearColor(0.957f, 0.929f, 0.894f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        SDL_GL_SwapWindow(window);
        // Blocks until the GPU has finished, so this frame's drawing is paid for before EndFrame
        // instead of spilling into a later one.
        glFinish();
        // One draw call, one triangle (3 vertices), no texture bytes uploaded.
        report.EndFrame({1, 1, 0});
    }
    std::printf("%s", report.Text().c_str());
    std::fflush(stdout);

    // GL objects go while their context is still current, then the context, then its window.
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
