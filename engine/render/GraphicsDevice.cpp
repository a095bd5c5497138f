#include "engine/render/GraphicsDevice.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory_resource>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/core/FrameHashTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Runtime.h"
#include "engine/core/StableSort.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameFile.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {
namespace {

// ------------------------------------------------------------------ shader sources

// Per instance: the matrices and the material's colour (for the shaders that take it from the
// instance, so that renderers differing only in colour share a draw).
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in mat4 a_MVP;
layout(location = 7) in mat3 a_NormalMatrix;
layout(location = 10) in vec4 a_Color0;
out vec3 v_Normal;
out vec2 v_UV;
flat out vec4 v_Color0;
void main() {
    v_Normal = a_NormalMatrix * a_Normal;
    v_UV = a_UV;
    v_Color0 = a_Color0;
    gl_Position = a_MVP * vec4(a_Position, 1.0);
}
)";

// Lit for a mesh whose triangles each have one normal at all three corners (the flat-shaded
// primitives): the lighting is the same all over a triangle, so it is worked out once per corner
// and the fragments only copy it.
const char* kLitFlatVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 3) in mat4 a_MVP;
layout(location = 7) in mat3 a_NormalMatrix;
layout(location = 10) in vec4 a_Color0;
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
flat out vec4 v_Color;
void main() {
    vec3 n = normalize(a_NormalMatrix * a_Normal);
    float diffuse = max(dot(n, -u_LightDir), 0.0);
    vec3 lit = a_Color0.rgb * (u_Ambient + u_LightColor * diffuse);
    v_Color = vec4(min(lit, vec3(1.0)), a_Color0.a);
    gl_Position = a_MVP * vec4(a_Position, 1.0);
}
)";

const char* kFlatFragment = R"(
flat in vec4 v_Color;
out vec4 o_Color;
void main() {
    o_Color = v_Color;
}
)";

const char* kLitFragment = R"(
in vec3 v_Normal;
in vec2 v_UV;
flat in vec4 v_Color0;
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
out vec4 o_Color;
void main() {
    vec3 n = normalize(v_Normal);
    float diffuse = max(dot(n, -u_LightDir), 0.0);
    vec3 lit = v_Color0.rgb * (u_Ambient + u_LightColor * diffuse);
    o_Color = vec4(min(lit, vec3(1.0)), v_Color0.a);
}
)";

const char* kUnlitFragment = R"(
in vec3 v_Normal;
in vec2 v_UV;
flat in vec4 v_Color0;
uniform sampler2D _MainTex;
out vec4 o_Color;
void main() {
    o_Color = v_Color0 * texture(_MainTex, v_UV);
}
)";

const char* kBarFragment = R"(
in vec3 v_Normal;
in vec2 v_UV;
uniform vec4 _Color0;
uniform vec4 _Color1;
uniform float _Level;
uniform int _Vertical;
out vec4 o_Color;
void main() {
    float t = _Vertical != 0 ? v_UV.y : v_UV.x;
    o_Color = t <= _Level ? _Color0 : _Color1;
}
)";

const char* kGridFragment = R"(
in vec3 v_Normal;
in vec2 v_UV;
uniform vec4 _Color0;
uniform vec4 _Color1;
uniform int _Width;
uniform int _Height;
uniform float _LineWidth;
out vec4 o_Color;
void main() {
    vec2 cells = vec2(float(max(_Width, 1)), float(max(_Height, 1)));
    vec2 f = fract(v_UV * cells);
    float h = _LineWidth * 0.5;
    bool line = f.x < h || f.x > 1.0 - h || f.y < h || f.y > 1.0 - h;
    o_Color = line ? _Color1 : _Color0;
}
)";

const char* kOverlayVertex = R"(
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 2) in vec4 a_Color;
uniform vec2 u_Screen;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = vec4(a_Position / u_Screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kOverlayFragment = R"(
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() {
    o_Color = v_Color * texture(u_Texture, v_UV);
}
)";

// Only the version line differs; GLSL 3.30 accepts (and ignores) the precision statements that
// GLES 3.0 requires.
std::string Header(GraphicsDevice::Dialect d) {
    return std::string(d == GraphicsDevice::Dialect::GL33 ? "#version 330 core\n" : "#version 300 es\n") +
           "precision highp float;\nprecision highp int;\n";
}

// Defaults for the properties a material leaves out. A shader that reads _Color0 from the
// instance (v_Color0) lists it as `instanceColor` instead of among its colours.
struct PropertyDefaults {
    std::vector<std::pair<std::string, Color>> colors;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, int>> ints;
    std::optional<Color> instanceColor;
};

const PropertyDefaults& DefaultsFor(const std::string& shader) {
    static const std::map<std::string, PropertyDefaults> table = {
        {"Lit", {{}, {}, {}, Color{}}},
        {"Unlit", {{}, {}, {}, Color{}}},
        {"Bar",
         {{{"_Color0", Color{}}, {"_Color1", Color{0, 0, 0, 0.25f}}},
          {{"_Level", 0.0f}},
          {{"_Vertical", 0}},
          std::nullopt}},
        {"Grid",
         {{{"_Color0", Color{}}, {"_Color1", Color{0, 0, 0, 1}}},
          {{"_LineWidth", 0.04f}},
          {{"_Width", 1}, {"_Height", 1}},
          std::nullopt}},
    };
    static const PropertyDefaults none;
    auto it = table.find(shader);
    return it == table.end() ? none : it->second;
}

GLuint Compile(GLenum kind, const std::string& source, const std::string& what) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error("shader \"" + what + "\" does not compile: " + log);
    }
    return s;
}

GLuint Link(const std::string& vs, const std::string& fs, const std::string& what) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, what);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, what);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error("shader \"" + what + "\" does not link: " + log);
    }
    return p;
}

constexpr int kMaxMaterialUniforms = 8;
using UniformValue = std::array<float, 4>;  // a colour, or a float or int (bits) in [0]

// A uniform of a built-in shader that a material sets, looked up once when the program is linked.
struct MaterialUniform {
    enum class Kind { Color, Float, Int };
    std::string name;
    Kind kind = Kind::Color;
    GLint location = -1;
    UniformValue fallback{};  // when the material leaves it out
};

struct Program {
    GLuint id = 0;
    GLint lightDir = -1, lightColor = -1, ambient = -1, screen = -1, texture = -1;
    std::vector<MaterialUniform> uniforms;  // at most kMaxMaterialUniforms
    // What the program was last sent. Uniform values belong to the program object, so they
    // stay valid across frames and only changes are sent.
    std::array<UniformValue, kMaxMaterialUniforms> sent{};
    unsigned sentMask = 0;  // which entries of `sent` hold a value
    std::array<float, 9> sentLight{};
    bool lightSent = false;
    Vector2 sentScreen{-1};
    // The material's _Color0 goes with each instance instead of as a uniform (and the fallback).
    std::optional<Color> instanceColor;
    // What draws a flat mesh (see GpuMesh::flat) with the same pixels for less, if anything: it
    // reads the same material values.
    Program* flat = nullptr;
};

// One material as a program draws it: renderers whose states are equal can share a draw.
struct MaterialState {
    Program* program = nullptr;
    GLuint texture = 0;  // 0 when the program samples none
    bool transparent = false;
    std::array<UniformValue, kMaxMaterialUniforms> values{};

    bool operator==(const MaterialState& o) const {
        return program == o.program && texture == o.texture && transparent == o.transparent &&
               values == o.values;
    }
    std::size_t Hash() const {
        std::size_t h =
            std::hash<const void*>()(program) ^ (std::size_t(texture) << 1) ^ std::size_t(transparent);
        for (const UniformValue& v : values)
            for (float f : v) h = h * 1099511628211ull ^ std::bit_cast<std::uint32_t>(f);
        return h;
    }
};

struct GpuMesh {
    std::shared_ptr<const LifeFlag> life;
    unsigned version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    // Each triangle has one normal at all three of its corners: lighting is the same all over it.
    bool flat = false;
    // A flat mesh as the flat programs draw it (made on first such draw): positions and normals
    // only, corners shared between triangles wherever a triangle's last corner (whose values a
    // flat output takes) still has the triangle's own normal.
    GLuint weldedVao = 0, weldedVbo = 0, weldedIbo = 0;
    unsigned weldedVersion = 0;
    // A sphere around every vertex, in the mesh's own space, for culling.
    Vector3 center{0};
    float radius = 0;
};

struct GpuTexture {
    std::shared_ptr<const LifeFlag> life;
    unsigned version = 0;
    GLuint id = 0;
    int width = 0, height = 0;
    bool alpha = false;  // uploaded as Alpha8
};

// Per instance: the model-view-projection matrix (attributes 3-6), the normal matrix (7-9), then
// the colour (10).
constexpr GLuint kInstanceAttribute = 3;
constexpr GLuint kInstanceAttributes = 8;
// Fills the bound buffer of `target` with `bytes` of `data`. The driver's threaded dispatch copies
// a call's data into its queue only up to about 8 KB; a larger call makes the game thread wait
// until the driver's thread has caught up, then run the upload itself. So the uploads of a frame's
// user interface and instances (some KB to some tens of KB) go in pieces of 4 KB, on storage given
// up for new so that nothing waits for the draws that still read the old contents: the main
// menu's game thread 1.35 ms to 0.84 ms a frame on Mesa's software rasteriser. Past 64 KB (10,000
// particles) copying through the queue costs more than the wait, and the upload goes whole.
void Upload(GLenum target, std::size_t bytes, const void* data, GLenum usage) {
    constexpr std::size_t kPiece = 4096, kMostQueued = 64 * 1024;
    if (bytes <= kPiece || bytes > kMostQueued) {
        glBufferData(target, GLsizeiptr(bytes), data, usage);
        return;
    }
    glBufferData(target, GLsizeiptr(bytes), nullptr, usage);
    const auto* from = static_cast<const std::uint8_t*>(data);
    for (std::size_t at = 0; at < bytes; at += kPiece)
        glBufferSubData(target, GLintptr(at), GLsizeiptr(std::min(kPiece, bytes - at)), from + at);
}

constexpr int kInstanceFloats = 16 + 9 + 4;

// Small bilinear RGBA textures of the overlay (sprites, icons, pictures) and plain colour, drawn
// from one texture of the device's so that quads of many of them share a draw. Each keeps a
// border of copies of its edge texels, which is what clamping to its edge would read, and the
// sprites sit in rows (shelves). The texture is kSide wide and only as tall as its shelves need,
// in powers of two from kFirstHeight up to kSide (the driver keeps every texel of it, drawn or
// not: the menu's and the level's sprites fill fewer than 400 rows of 1024). A sprite that finds
// no room is drawn from its own texture; an atlas not yet at its full height then grows before
// the next frame (placing what is drawn again), and a full one starts again, now and then, with
// what is drawn. Heights in powers of two keep texture coordinates exact (a sprite's texels are
// read at the same places whatever the height).
struct SpriteAtlas {
    static constexpr int kSide = 1024;
    static constexpr int kFirstHeight = 256;
    static constexpr int kLargestSprite = 256;
    static constexpr int kFramesBetweenRestarts = 120;

    struct Entry {
        std::shared_ptr<const LifeFlag> life;
        unsigned version = 0;
        bool placed = false, uploaded = false;
        int x = 0, y = 0, width = 0, height = 0;  // the sprite's texels, inside its border
    };
    GLuint id = 0;
    int height = kFirstHeight;                            // of the texture; id is made at this height
    std::unordered_map<const Texture2D*, Entry> entries;  // null: the white texel
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    bool full = false;
    bool wantsTaller = false;  // a sprite found no room below kSide rows
    int framesSinceRestart = 0;
    std::vector<std::uint8_t> scratch;

    static bool Takes(const Texture2D* tex) {
        return !tex || (tex->format() == TextureFormat::RGBA32 && tex->filterMode == FilterMode::Bilinear &&
                        tex->width() <= kLargestSprite && tex->height() <= kLargestSprite);
    }
    void Restart() {
        entries.clear();
        shelfX = shelfY = shelfHeight = 0;
        full = false;
        framesSinceRestart = 0;
    }
    bool Allocate(int w, int h, int& x, int& y) {
        if (shelfX + w > kSide) {
            shelfY += shelfHeight;
            shelfX = shelfHeight = 0;
        }
        if (w > kSide || shelfY + h > height) return false;
        x = shelfX;
        y = shelfY;
        shelfX += w;
        shelfHeight = std::max(shelfHeight, h);
        return true;
    }
    // Whether sprites of these sizes (with their borders) find room in turn, as PlaceInAtlas
    // would place them, after what is placed at the atlas's height (or, for a trial height, in an
    // atlas started again at that height).
    bool Fit(const std::vector<std::pair<int, int>>& sizes, int trialHeight = 0) const {
        SpriteAtlas trial;
        trial.height = trialHeight ? trialHeight : height;
        if (!trialHeight) {
            trial.shelfX = shelfX;
            trial.shelfY = shelfY;
            trial.shelfHeight = shelfHeight;
        }
        int x = 0, y = 0;
        for (auto [w, h] : sizes)
            if (!trial.Allocate(w, h, x, y)) return false;
        return true;
    }
    // Starts again at a height twice as tall (the caller makes the texture anew).
    void Grow() {
        Restart();
        height = std::min(kSide, height * 2);
        wantsTaller = false;
    }
};

std::vector<std::pair<int, GraphicsDevice::OverlayPass>>& OverlayPasses() {
    static std::vector<std::pair<int, GraphicsDevice::OverlayPass>> passes;
    return passes;
}

// A material shader's program, compiled and linked, with its uniforms' locations and defaults.
// Leaves it in use.
// A program from the sources of `source` (by default the shader's own), with the material values
// of shader `name`.
Program MakeProgram(const std::string& name, GraphicsDevice::Dialect dialect,
                    const std::string& source = {}) {
    const std::string& src = source.empty() ? name : source;
    Program p;
    p.id = Link(GraphicsDevice::ShaderSource(src, false, dialect),
                GraphicsDevice::ShaderSource(src, true, dialect), src);
    p.lightDir = glGetUniformLocation(p.id, "u_LightDir");
    p.lightColor = glGetUniformLocation(p.id, "u_LightColor");
    p.ambient = glGetUniformLocation(p.id, "u_Ambient");
    p.texture = glGetUniformLocation(p.id, "_MainTex");
    // The properties the shader reads, each with its location and default, once.
    const PropertyDefaults& defaults = DefaultsFor(name);
    p.instanceColor = defaults.instanceColor;
    auto add = [&](const std::string& n, MaterialUniform::Kind kind, UniformValue fallback) {
        GLint loc = glGetUniformLocation(p.id, n.c_str());
        if (loc >= 0) p.uniforms.push_back({n, kind, loc, fallback});
    };
    for (auto& [n, c] : defaults.colors) add(n, MaterialUniform::Kind::Color, {c.r, c.g, c.b, c.a});
    for (auto& [n, v] : defaults.floats) add(n, MaterialUniform::Kind::Float, {v, 0, 0, 0});
    for (auto& [n, v] : defaults.ints) add(n, MaterialUniform::Kind::Int, {std::bit_cast<float>(v), 0, 0, 0});
    if (p.uniforms.size() > std::size_t(kMaxMaterialUniforms))
        throw std::logic_error("shader \"" + name + "\" reads more material values than a draw holds");
    glUseProgram(p.id);
    if (p.texture >= 0) glUniform1i(p.texture, 0);
    return p;
}

std::vector<GraphicsDevice::WarmUpSource>& WarmUpSources() {
    static std::vector<GraphicsDevice::WarmUpSource> sources;
    return sources;
}

// What a renderer without a material draws with.
const Material& FallbackMaterial() {
    static const Material fallback("Lit");
    return fallback;
}

}  // namespace

struct GraphicsDevice::Impl {
    Dialect dialect;
    std::map<std::string, Program> programs;
    Program litFlat;
    Program overlay;
    // The GPU copies' map entries come from a pool that keeps the memory of those that went, so a
    // mesh or texture first drawn mid-level (a particle system's first frame) finds room there.
    std::pmr::unsynchronized_pool_resource gpuEntries;
    std::pmr::unordered_map<const Mesh*, GpuMesh> meshes{&gpuEntries};
    std::pmr::unordered_map<const Texture2D*, GpuTexture> textures{&gpuEntries};
    GLuint white = 0;
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    GLuint msFbo = 0, msColorRb = 0, msDepthRb = 0;
    int samples = 0;
    int fbWidth = 0, fbHeight = 0;
    bool haveFrame = false;
    GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
    // Prepare draws here when frames go to the device's framebuffers: the same formats and
    // sample count, a few pixels large.
    GLuint warmFbo = 0, warmColorRb = 0, warmDepthRb = 0;
    bool reportedError = false;
    long long textureBytes = 0;           // uploaded during the current frame
    bool drewToWindow = false;            // the last frame went straight into framebuffer 0
    int frameWidth = 0, frameHeight = 0;  // the last frame's, where it is kept (haveFrame)
    bool touchedWindow = false;           // the whole window was cleared once (ClearWindowAhead, Prepare)
    bool windowClearWaited = false;       // and that clear has been waited for
    GLuint instanceVbo = 0;

    // Context state as last set by this device. Forgotten at the start of every frame, since
    // another device (tests make several) may share the context.
    GLuint boundProgram = 0, boundTexture = 0, boundVao = 0;
    GLenum frontFace = GL_CCW;

    // The frame's scratch, kept so that a steady frame allocates nothing.
    std::vector<float> meshData;
    std::vector<std::uint32_t> meshIndices;
    struct WeldedCorner {
        Vector3 position, normal;
        int next;  // the next corner at the same position, -1 at the end
    };
    std::vector<WeldedCorner> weldedCorners;
    FrameHashTable<int> cornersAt;  // the first welded corner at a position, by its bits
    std::vector<MaterialState> states;
    // A material's state and, for a shader that takes its colour per instance, that colour.
    struct MaterialDraw {
        int state;
        Color color;
    };
    FrameHashTable<std::pair<const Material*, MaterialDraw>> stateOfMaterial;
    FrameHashTable<int> statesByHash;  // indices into states, by MaterialState::Hash
    std::vector<float> instanceData;
    SpriteAtlas atlas;
    struct OverlayDraw {
        GLuint texture;
        std::uint32_t firstIndex, indexCount;
    };
    std::vector<OverlayDraw> overlayDraws;
    std::vector<Vertex2D> overlayVertices;  // the list's, with atlas quads' coordinates in the atlas

    struct Prepared;
    struct Batch;
    struct Item {
        int prepared;
        float viewDepth;
    };
    // A depth the sorts can order: NaN (from a broken transform) would break their ordering.
    static float SortDepth(float depth) {
        return std::isnan(depth) ? std::numeric_limits<float>::infinity() : depth;
    }
    // Opaque renderers with equal meshes, states, facing and colours: drawn together, as a group.
    struct GroupKey {
        const GpuMesh* mesh;
        int state;
        bool mirrored;
        Color color;
        bool operator==(const GroupKey&) const = default;
    };
    struct GroupKeyHash {
        std::size_t operator()(const GroupKey& k) const {
            std::size_t h =
                std::hash<const void*>()(k.mesh) ^ (std::size_t(k.state) << 1) ^ std::size_t(k.mirrored);
            for (float f : {k.color.r, k.color.g, k.color.b, k.color.a})
                h = h * 1099511628211ull ^ std::bit_cast<std::uint32_t>(f);
            return h;
        }
    };
    struct Group {
        int first, last;  // its items (indices into `opaque`), listed through nextItem
        int count;
        Vector3 lo, hi;  // a box around its items' bounding spheres
    };
    std::vector<Camera*> cameras;
    std::vector<Prepared> prepared;
    std::vector<Item> opaque, transparent;
    std::vector<Batch> batches;
    std::vector<Group> groups;
    std::vector<int> nextItem;
    FrameHashTable<std::pair<GroupKey, int>> groupOfKey;
    bool MayMeet(const Batch& batch, const Group& group) const;
    DrawList2D overlayList;

    void PrepareRenderers(Runtime& runtime);
    void Describe(Prepared& p);
    void WarmUp(Runtime& runtime, FrameTarget target, RenderStats& stats);
    void BindWarmUpTarget(FrameTarget target);
    void DrawBatch(const Batch& b, const std::array<float, 9>& light, RenderStats& stats);
    void BeginOpaque();
    void BeginTransparent();
    void DrawCamera(const Camera& cam, const std::array<float, 9>& light, RenderStats& stats);
    void DrawOverlays(Runtime& runtime, int width, int height, RenderStats& stats);
    void PlanOverlay();
    const SpriteAtlas::Entry* PlaceInAtlas(const Texture2D* tex);
    // The atlas twice as tall, empty: its sprites are placed and uploaded again as they are drawn.
    void GrowAtlas() {
        if (atlas.id) glDeleteTextures(1, &atlas.id);
        atlas.id = 0;
        atlas.Grow();
    }

    void ForgetContextState() {
        boundProgram = boundTexture = boundVao = 0;
        frontFace = GL_CCW;
        glFrontFace(GL_CCW);
    }
    void UseProgram(GLuint id) {
        if (boundProgram != id) glUseProgram(boundProgram = id);
    }
    void BindTexture(GLuint id) {
        if (boundTexture != id) glBindTexture(GL_TEXTURE_2D, boundTexture = id);
    }
    void BindVao(GLuint id) {
        if (boundVao != id) glBindVertexArray(boundVao = id);
    }
    void SetFrontFace(GLenum face) {
        if (frontFace != face) glFrontFace(frontFace = face);
    }

    // Frames are drawn multisampled (when the driver offers it) for smooth 3-D edges, then
    // resolved into a plain framebuffer that is read back or copied to the window. Depth has no
    // stencil beside it (nothing draws with one), so a depth write need not keep stencil bits.
    void EnsureFramebuffer(int w, int h) {
        if (fbo && w == fbWidth && h == fbHeight) return;
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &colorRb);
            glGenRenderbuffers(1, &depthRb);
            if (samples > 1) {
                glGenFramebuffers(1, &msFbo);
                glGenRenderbuffers(1, &msColorRb);
                glGenRenderbuffers(1, &msDepthRb);
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the offscreen framebuffer is incomplete");
        if (samples > 1) {
            glBindRenderbuffer(GL_RENDERBUFFER, msColorRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, msDepthRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColorRb);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepthRb);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                // Without multisampling the frame still draws, only with harder edges.
                glDeleteFramebuffers(1, &msFbo);
                glDeleteRenderbuffers(1, &msColorRb);
                glDeleteRenderbuffers(1, &msDepthRb);
                msFbo = msColorRb = msDepthRb = 0;
                samples = 0;
            }
        }
        fbWidth = w;
        fbHeight = h;
        haveFrame = false;
    }
    GLuint DrawTarget() const { return msFbo ? msFbo : fbo; }
    void Resolve() {
        if (!msFbo) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, fbWidth, fbHeight, 0, 0, fbWidth, fbHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    GLuint Texture(const Texture2D* tex) {
        if (!tex) return white;
        GpuTexture& g = textures[tex];
        if (g.life && !g.life->alive) g = GpuTexture{};  // a new texture at a freed one's address
        if (!g.id) {
            glGenTextures(1, &g.id);
            g.life = tex->Life();
        }
        if (g.version != tex->version()) {
            glActiveTexture(GL_TEXTURE0);
            BindTexture(g.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Alpha8 goes up as one red channel that the sampler reads as (1, 1, 1, r): the same
            // texels a white RGBA image with that alpha gives, at a quarter of the bytes.
            const bool alpha = tex->format() == TextureFormat::Alpha8;
            const GLenum layout = alpha ? GL_RED : GL_RGBA;
            // The sampling is set before the pixels go up, so that the driver sizes the storage
            // for the one level drawn (GL's default filter may have it plan a mipmap chain).
            GLint filter = tex->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            const void* data = tex->PixelData();
            if (g.width == tex->width() && g.height == tex->height() && g.alpha == alpha)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->width(), tex->height(), layout, GL_UNSIGNED_BYTE,
                                data);
            else
                glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_R8 : GL_RGBA8, tex->width(), tex->height(), 0,
                             layout, GL_UNSIGNED_BYTE, data);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, alpha ? GL_ONE : GL_RED);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, alpha ? GL_ONE : GL_GREEN);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, alpha ? GL_ONE : GL_BLUE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, alpha ? GL_RED : GL_ALPHA);
            tex->Uploaded();
            textureBytes += (long long)tex->width() * tex->height() * (alpha ? 1 : 4);
            g.version = tex->version();
            g.width = tex->width();
            g.height = tex->height();
            g.alpha = alpha;
        }
        return g.id;
    }

    GpuMesh* MeshFor(const Mesh* mesh) {
        if (!mesh || mesh->triangles.empty() || mesh->vertices.empty()) return nullptr;
        GpuMesh& g = meshes[mesh];
        if (g.life && !g.life->alive) {  // a new mesh at a freed one's address
            DeleteMesh(g);
            g = GpuMesh{};
        }
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            g.life = mesh->Life();
        }
        if (g.version != mesh->version()) {
            std::vector<float>& data = meshData;
            data.clear();
            data.reserve(mesh->vertices.size() * 8);
            Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
            for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
                Vector3 p = mesh->vertices[i];
                Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vector3(0, 0, 1);
                Vector2 t = i < mesh->uv.size() ? mesh->uv[i] : Vector2(0);
                data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            g.center = (lo + hi) * 0.5f;
            float r2 = 0;
            for (const Vector3& p : mesh->vertices) r2 = std::max(r2, glm::dot(p - g.center, p - g.center));
            g.radius = std::sqrt(r2);
            // Indices past the vertex array would read out of bounds on the GPU: drop them.
            std::vector<std::uint32_t>& idx = meshIndices;
            idx.clear();
            idx.reserve(mesh->triangles.size());
            g.flat = true;
            auto normal = [&](std::uint32_t i) {
                return Vector3(data[i * 8 + 3], data[i * 8 + 4], data[i * 8 + 5]);
            };
            for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
                auto a = mesh->triangles[i], b = mesh->triangles[i + 1], c = mesh->triangles[i + 2];
                if (a < mesh->vertices.size() && b < mesh->vertices.size() && c < mesh->vertices.size()) {
                    idx.insert(idx.end(), {a, b, c});
                    g.flat = g.flat && normal(a) == normal(b) && normal(a) == normal(c);
                }
            }
            BindVao(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            Upload(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            Upload(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(std::uint32_t), idx.data(), GL_STATIC_DRAW);
            if (g.version == 0) SetMeshAttributes(/*withUv=*/true);
            g.count = GLsizei(idx.size());
            g.version = mesh->version();
        }
        return &g;
    }

    // The vertex layout of the bound VAO's mesh buffer: position and normal, then the texture
    // coordinate when the mesh has one (the welded copies of flat meshes do not), floats packed
    // corner by corner; the per-instance attributes advance once per instance.
    static void SetMeshAttributes(bool withUv) {
        const GLsizei stride = GLsizei((withUv ? 8 : 6) * sizeof(float));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        if (withUv) {
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(6 * sizeof(float)));
        }
        for (GLuint a = kInstanceAttribute; a < kInstanceAttribute + kInstanceAttributes; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }

    // The welded copy of a flat mesh (see GpuMesh::welded*), made again when the mesh changed.
    // Triangles keep their corners in their order: the rasteriser may cover an edge's pixels
    // differently when a triangle starts at another corner. Its last corner gets a corner at that
    // place with its normal (the other half of a quad made one), its other two any corner at
    // their places.
    void Weld(GpuMesh& g, const Mesh& mesh) {
        if (g.weldedVersion == g.version) return;
        const std::size_t n = mesh.vertices.size();
        auto normalOf = [&](std::uint32_t i) {
            return i < mesh.normals.size() ? mesh.normals[i] : Vector3(0, 0, 1);
        };
        auto hashOf = [](Vector3 p) {
            std::size_t h = std::bit_cast<std::uint32_t>(p.x);
            h = h * 1099511628211ull ^ std::bit_cast<std::uint32_t>(p.y);
            return h * 1099511628211ull ^ std::bit_cast<std::uint32_t>(p.z);
        };
        auto same = [](Vector3 a, Vector3 b) {
            return std::bit_cast<std::array<std::uint32_t, 3>>(a) ==
                   std::bit_cast<std::array<std::uint32_t, 3>>(b);
        };
        weldedCorners.clear();
        cornersAt.Clear();
        std::vector<std::uint32_t>& idx = meshIndices;
        idx.clear();
        auto firstAt = [&](Vector3 p) -> int* {
            return cornersAt.Find(hashOf(p),
                                  [&](int c) { return same(weldedCorners[std::size_t(c)].position, p); });
        };
        auto add = [&](Vector3 p, Vector3 normal) {
            const int c = int(weldedCorners.size());
            int* first = firstAt(p);
            if (first) {
                weldedCorners.push_back({p, normal, weldedCorners[std::size_t(*first)].next});
                weldedCorners[std::size_t(*first)].next = c;
            } else {
                weldedCorners.push_back({p, normal, -1});
                cornersAt.Insert(hashOf(p), c);
            }
            return c;
        };
        for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
            const std::uint32_t t[3] = {mesh.triangles[i], mesh.triangles[i + 1], mesh.triangles[i + 2]};
            if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
            const Vector3 normal = normalOf(t[0]);
            for (int k = 0; k < 2; ++k) {
                int* c = firstAt(mesh.vertices[t[k]]);
                idx.push_back(std::uint32_t(c ? *c : add(mesh.vertices[t[k]], normal)));
            }
            int last = -1;
            if (int* c = firstAt(mesh.vertices[t[2]]))
                for (int e = *c; e >= 0 && last < 0; e = weldedCorners[std::size_t(e)].next)
                    if (same(weldedCorners[std::size_t(e)].normal, normal)) last = e;
            if (last < 0) last = add(mesh.vertices[t[2]], normal);
            idx.push_back(std::uint32_t(last));
        }
        std::vector<float>& data = meshData;
        data.clear();
        for (const WeldedCorner& c : weldedCorners)
            data.insert(data.end(),
                        {c.position.x, c.position.y, c.position.z, c.normal.x, c.normal.y, c.normal.z});
        const bool fresh = !g.weldedVao;
        if (fresh) {
            glGenVertexArrays(1, &g.weldedVao);
            glGenBuffers(1, &g.weldedVbo);
            glGenBuffers(1, &g.weldedIbo);
        }
        BindVao(g.weldedVao);
        glBindBuffer(GL_ARRAY_BUFFER, g.weldedVbo);
        Upload(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.weldedIbo);
        Upload(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(std::uint32_t), idx.data(), GL_STATIC_DRAW);
        if (fresh) SetMeshAttributes(/*withUv=*/false);
        g.weldedVersion = g.version;
    }

    Program& ProgramFor(const std::string& shader) {
        if (auto it = programs.find(shader); it != programs.end()) return it->second;
        const auto& names = Material::ShaderNames();
        if (std::find(names.begin(), names.end(), shader) == names.end()) return ProgramFor("Lit");
        Program& p = programs.emplace(shader, MakeProgram(shader, dialect)).first->second;
        boundProgram = p.id;
        if (shader == "Lit") {
            // Flat meshes (every primitive) draw with Lit's flat form: made with it.
            litFlat = MakeProgram("Lit", dialect, "LitFlat");
            boundProgram = litFlat.id;
            p.flat = &litFlat;
        }
        return p;
    }

    // The frame's state of a material: its values read once per frame (not per draw), and
    // materials with equal values (per-renderer copies that nobody changed, or copies that differ
    // only in a colour their shader takes per instance) share one state.
    MaterialDraw StateFor(const Material& m) {
        const std::size_t materialHash = std::hash<const void*>()(&m);
        if (auto* known = stateOfMaterial.Find(materialHash, [&](const auto& e) { return e.first == &m; }))
            return known->second;
        MaterialDraw draw{-1, Color{}};
        MaterialState st;
        st.program = &ProgramFor(m.shader);
        st.transparent = m.transparent;
        if (st.program->texture >= 0) st.texture = Texture(m.GetTexture("_MainTex").get());
        if (st.program->instanceColor) {
            const Color* c = m.colors.Find("_Color0");
            draw.color = c ? *c : *st.program->instanceColor;
        }
        for (std::size_t i = 0; i < st.program->uniforms.size(); ++i) {
            const MaterialUniform& u = st.program->uniforms[i];
            UniformValue& v = st.values[i];
            v = u.fallback;
            if (u.kind == MaterialUniform::Kind::Color) {
                if (const Color* c = m.colors.Find(u.name)) v = {c->r, c->g, c->b, c->a};
            } else if (u.kind == MaterialUniform::Kind::Float) {
                if (const float* f = m.floats.Find(u.name)) v[0] = *f;
            } else if (const int* n = m.ints.Find(u.name)) {
                v[0] = std::bit_cast<float>(*n);
            }
        }
        const std::size_t hash = st.Hash();
        if (int* equal = statesByHash.Find(hash, [&](int i) { return states[std::size_t(i)] == st; })) {
            draw.state = *equal;
        } else {
            states.push_back(st);
            draw.state = int(states.size()) - 1;
            statesByHash.Insert(hash, draw.state);
        }
        stateOfMaterial.Insert(materialHash, {&m, draw});
        return draw;
    }

    // Sends what the draw needs and the program (the state's, or its flat one) does not already hold.
    void Apply(const MaterialState& st, Program& p, const std::array<float, 9>& light) {
        UseProgram(p.id);
        if (!p.lightSent || p.sentLight != light) {
            glUniform3fv(p.lightDir, 1, &light[0]);
            glUniform3fv(p.lightColor, 1, &light[3]);
            glUniform3fv(p.ambient, 1, &light[6]);
            p.sentLight = light;
            p.lightSent = true;
        }
        for (std::size_t i = 0; i < p.uniforms.size(); ++i) {
            const UniformValue& v = st.values[i];
            if ((p.sentMask >> i & 1u) && p.sent[i] == v) continue;
            const MaterialUniform& u = p.uniforms[i];
            if (u.kind == MaterialUniform::Kind::Color)
                glUniform4f(u.location, v[0], v[1], v[2], v[3]);
            else if (u.kind == MaterialUniform::Kind::Float)
                glUniform1f(u.location, v[0]);
            else
                glUniform1i(u.location, std::bit_cast<int>(v[0]));
            p.sent[i] = v;
            p.sentMask |= 1u << i;
        }
        if (p.texture >= 0) BindTexture(st.texture);
    }

    static void DeleteMesh(GpuMesh& g) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        if (g.weldedVao) {
            glDeleteVertexArrays(1, &g.weldedVao);
            glDeleteBuffers(1, &g.weldedVbo);
            glDeleteBuffers(1, &g.weldedIbo);
        }
    }

    // The texel bytes of every texture this device keeps on the GPU.
    long long HeldTextureBytes() const {
        long long bytes = white ? 4 : 0;
        for (const auto& [key, t] : textures) bytes += (long long)t.width * t.height * (t.alpha ? 1 : 4);
        if (atlas.id) bytes += (long long)SpriteAtlas::kSide * atlas.height * 4;
        return bytes;
    }

    // Frees the GPU copies of meshes and textures that no longer exist.
    void Collect() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.life && !it->second.life->alive) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.life && !it->second.life->alive) {
                DeleteMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // glGetError waits for every command queued so far. With the driver's threaded dispatch a
    // wait runs the commands not yet handed to the driver's thread on this one, so they are
    // handed over first (glFlush) and this thread only waits.
    void CheckErrors() {
        glFlush();
        GLenum e = glGetError();
        if (e != GL_NO_ERROR && !reportedError) {
            reportedError = true;
            Log::Info("render: OpenGL error " + std::to_string(e) + " while drawing a frame");
        }
        while (e != GL_NO_ERROR) e = glGetError();
    }
};

std::string GraphicsDevice::ShaderSource(const std::string& name, bool fragment, Dialect dialect) {
    const char* body = nullptr;
    if (name == "Overlay")
        body = fragment ? kOverlayFragment : kOverlayVertex;
    else if (name == "LitFlat")
        body = fragment ? kFlatFragment : kLitFlatVertex;
    else if (!fragment)
        body = kMeshVertex;
    else if (name == "Lit")
        body = kLitFragment;
    else if (name == "Unlit")
        body = kUnlitFragment;
    else if (name == "Bar")
        body = kBarFragment;
    else if (name == "Grid")
        body = kGridFragment;
    if (!body) throw std::invalid_argument("unknown shader \"" + name + "\"");
    return Header(dialect) + body;
}

GraphicsDevice::GraphicsDevice(Dialect dialect, int samples) : impl_(std::make_unique<Impl>()) {
    impl_->dialect = dialect;
    if (samples == kAutoSamples) {
        std::string renderer = rendererName();
        bool software = renderer.find("llvmpipe") != std::string::npos ||
                        renderer.find("softpipe") != std::string::npos ||
                        renderer.find("swrast") != std::string::npos;
        samples = software ? 0 : 4;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    impl_->samples = std::min(samples, int(maxSamples));
    Program& o = impl_->overlay;
    o.id = Link(ShaderSource("Overlay", false, dialect), ShaderSource("Overlay", true, dialect), "Overlay");
    o.screen = glGetUniformLocation(o.id, "u_Screen");
    o.texture = glGetUniformLocation(o.id, "u_Texture");
    glUseProgram(o.id);
    glUniform1i(o.texture, 0);
    glUseProgram(0);
    glGenBuffers(1, &impl_->instanceVbo);

    const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &impl_->white);
    glBindTexture(GL_TEXTURE_2D, impl_->white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);

    impl_->overlayList.SetTextureGroups([atlas = &impl_->atlas](const Texture2D* tex) -> const void* {
        return SpriteAtlas::Takes(tex) ? atlas : nullptr;
    });
    glGenVertexArrays(1, &impl_->overlayVao);
    glGenBuffers(1, &impl_->overlayVbo);
    glGenBuffers(1, &impl_->overlayIbo);
    glBindVertexArray(impl_->overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->overlayVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->overlayIbo);
    const GLsizei stride = sizeof(Vertex2D);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex2D, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex2D, color)));
    glBindVertexArray(0);
}

GraphicsDevice::~GraphicsDevice() {
    Impl& d = *impl_;
    for (auto& [name, p] : d.programs) glDeleteProgram(p.id);
    glDeleteProgram(d.litFlat.id);
    glDeleteProgram(d.overlay.id);
    for (auto& [k, t] : d.textures) glDeleteTextures(1, &t.id);
    for (auto& [k, m] : d.meshes) d.DeleteMesh(m);
    glDeleteTextures(1, &d.white);
    if (d.atlas.id) glDeleteTextures(1, &d.atlas.id);
    glDeleteVertexArrays(1, &d.overlayVao);
    glDeleteBuffers(1, &d.overlayVbo);
    glDeleteBuffers(1, &d.overlayIbo);
    glDeleteBuffers(1, &d.instanceVbo);
    if (d.warmFbo) {
        glDeleteFramebuffers(1, &d.warmFbo);
        glDeleteRenderbuffers(1, &d.warmColorRb);
        glDeleteRenderbuffers(1, &d.warmDepthRb);
    }
    if (d.msFbo) {
        glDeleteFramebuffers(1, &d.msFbo);
        glDeleteRenderbuffers(1, &d.msColorRb);
        glDeleteRenderbuffers(1, &d.msDepthRb);
    }
    if (d.fbo) {
        glDeleteFramebuffers(1, &d.fbo);
        glDeleteRenderbuffers(1, &d.colorRb);
        glDeleteRenderbuffers(1, &d.depthRb);
    }
}

std::string GraphicsDevice::rendererName() const {
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "";
}

void GraphicsDevice::AddOverlayPass(int order, OverlayPass pass) {
    auto& passes = OverlayPasses();
    passes.emplace_back(order, std::move(pass));
    std::stable_sort(passes.begin(), passes.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

namespace {

// The six planes of a view-projection's clip volume (inside: dot(plane.xyz, p) + plane.w >= 0),
// each scaled so that the value is a distance in world units.
std::array<Vector4, 6> FrustumPlanes(const Matrix4& m) {
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    std::array<Vector4, 6> planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                     row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (Vector4& p : planes) {
        float len = glm::length(Vector3(p));
        if (len > 0) p /= len;
    }
    return planes;
}

// False only when the sphere lies wholly outside one plane (with a little slack for rounding,
// so that nothing that could touch a pixel is ever left out).
bool SphereVisible(const std::array<Vector4, 6>& planes, Vector3 center, float radius) {
    float slack = radius * 1e-3f + 1e-4f;
    for (const Vector4& p : planes)
        if (glm::dot(Vector3(p), center) + p.w < -(radius + slack)) return false;
    return true;
}

}  // namespace

// What a renderer draws this frame, the same for every camera: its place in the world, taken for
// every enabled renderer; how it is drawn (material state, normals, facing) only once a camera
// sees it (Describe).
struct GraphicsDevice::Impl::Prepared {
    MeshRenderer* renderer;  // for this frame only
    GpuMesh* mesh;
    Matrix4 model;
    Vector3 sortOrigin;  // where its distance from the camera is measured
    Vector3 center;      // world bounding sphere
    float radius;
    bool described = false;
    int state = 0;
    Color color;  // for a shader that takes it per instance
    glm::mat3 normalMatrix{1.0f};
    bool mirrored = false;
};

// One draw: `count` instances of one mesh with one material state, from `first` in the
// instance buffer. An opaque batch lists its renderers (indices into `opaque`, from firstItem
// through nextItem), group after group, before their instances are written.
struct GraphicsDevice::Impl::Batch {
    GpuMesh* mesh;
    int state;
    bool mirrored;
    int first, count;
    int firstItem = -1, lastItem = -1;
    Vector3 lo{0}, hi{0};  // a box around its items' bounding spheres
};

namespace {

// A bounding sphere's radius with a little slack for the depth buffer's precision: two surfaces
// that come this close may write equal depths.
float Reach(float radius) {
    return radius * 1.001f + 5e-4f;
}

}  // namespace

// Whether a renderer of the group may share a pixel at equal depth with one of the batch's: only
// where their surfaces meet, so only when their bounding spheres do.
bool GraphicsDevice::Impl::MayMeet(const Batch& batch, const Group& group) const {
    if (glm::any(glm::greaterThan(batch.lo, group.hi)) || glm::any(glm::greaterThan(group.lo, batch.hi)))
        return false;
    for (int a = batch.firstItem; a >= 0; a = nextItem[std::size_t(a)]) {
        const Prepared& p = prepared[std::size_t(opaque[std::size_t(a)].prepared)];
        for (int b = group.first; b >= 0; b = nextItem[std::size_t(b)]) {
            const Prepared& q = prepared[std::size_t(opaque[std::size_t(b)].prepared)];
            float reach = Reach(p.radius) + Reach(q.radius);
            if (glm::dot(p.center - q.center, p.center - q.center) <= reach * reach) return true;
        }
    }
    return false;
}

void GraphicsDevice::Impl::PrepareRenderers(Runtime& runtime) {
    prepared.clear();
    states.clear();
    stateOfMaterial.Clear();
    statesByHash.Clear();
    // Room for every enabled renderer at once, with as many again to spare: what is visible then
    // changes from frame to frame (work flowing in, the camera turning) without the lists growing.
    const auto& renderers = runtime.Enabled<MeshRenderer>();
    if (const std::size_t n = renderers.size(); prepared.capacity() < n) {
        prepared.reserve(2 * n);
        opaque.reserve(2 * n);
        transparent.reserve(2 * n);
        batches.reserve(2 * n);
        groups.reserve(2 * n);
        nextItem.reserve(2 * n);
        instanceData.reserve(2 * n * kInstanceFloats);
    }
    // Only poses are read here: each transform's chain is checked once, not once per child.
    Transform::ReadOnlyScope reading;
    ForEachAhead(renderers, [&](MeshRenderer* r) {
        if (!r->isActiveAndEnabled()) return;
        GpuMesh* gm = MeshFor(r->drawnMesh());
        if (!gm || gm->count == 0) return;
        Prepared p;
        p.renderer = r;
        p.mesh = gm;
        p.model = r->transform()->LocalToWorldMatrix();
        // Parts of one object (a head and its hair) keep their scene order among themselves: where
        // their surfaces meet at equal depth, the later one still wins the pixel.
        Transform* parent = r->transform()->parent();
        p.sortOrigin = parent ? parent->position() : Vector3(p.model[3]);
        p.center = Vector3(p.model * Vector4(gm->center, 1));
        float scale = std::max({glm::length(Vector3(p.model[0])), glm::length(Vector3(p.model[1])),
                                glm::length(Vector3(p.model[2]))});
        p.radius = gm->radius * scale;
        prepared.push_back(p);
    });
}

void GraphicsDevice::Impl::Describe(Prepared& p) {
    if (p.described) return;
    p.described = true;
    auto mat = p.renderer->activeMaterial();
    const MaterialDraw md = StateFor(mat ? *mat : FallbackMaterial());
    p.state = md.state;
    p.color = md.color;
    if (p.mesh->flat && states[std::size_t(md.state)].program->flat) Weld(*p.mesh, *p.renderer->drawnMesh());
    p.normalMatrix = glm::transpose(glm::inverse(glm::mat3(p.model)));
    p.mirrored = glm::determinant(glm::mat3(p.model)) < 0;
}

void GraphicsDevice::Impl::DrawCamera(const Camera& cam, const std::array<float, 9>& light,
                                      RenderStats& stats) {
    Matrix4 view = cam.worldToCameraMatrix();
    Matrix4 viewProj = cam.projectionMatrix() * view;
    std::array<Vector4, 6> planes = FrustumPlanes(viewProj);

    opaque.clear();
    transparent.clear();
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        Prepared& p = prepared[i];
        if (!SphereVisible(planes, p.center, p.radius)) {
            ++stats.renderersCulled;
            continue;
        }
        RendererVisibility::Seen(*p.renderer);
        Describe(p);
        if (states[std::size_t(p.state)].transparent)
            transparent.push_back({int(i), SortDepth(-(view * p.model[3]).z)});
        else
            opaque.push_back({int(i), SortDepth(-(view * Vector4(p.sortOrigin, 1)).z)});
    }
    // Opaque front to back, so that the depth test rejects hidden fragments before shading; a
    // mesh and material drawn many times becomes one instanced draw at its nearest member's turn
    // (a group). Groups that differ only in a colour the shader takes per instance share a draw
    // too, wherever that changes no pixel (see below). Equal depths keep scene order (the items are
    // in it); a plain sort with that as the tie-break needs no buffer, where std::stable_sort takes
    // one from the heap every frame.
    std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
        return a.viewDepth < b.viewDepth || (!(b.viewDepth < a.viewDepth) && a.prepared < b.prepared);
    });
    // Transparent back to front, as blending needs; only neighbours in that order share a draw.
    std::sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) {
        return a.viewDepth > b.viewDepth || (!(b.viewDepth > a.viewDepth) && a.prepared < b.prepared);
    });

    batches.clear();
    instanceData.clear();
    groups.clear();
    groupOfKey.Clear();
    nextItem.assign(opaque.size(), -1);
    for (std::size_t i = 0; i < opaque.size(); ++i) {
        const Prepared& p = prepared[std::size_t(opaque[i].prepared)];
        const GroupKey k{p.mesh, p.state, p.mirrored, p.color};
        const std::size_t hash = GroupKeyHash()(k);
        const Vector3 lo = p.center - Vector3(Reach(p.radius)), hi = p.center + Vector3(Reach(p.radius));
        auto* known = groupOfKey.Find(hash, [&](const auto& e) { return e.first == k; });
        if (!known) {
            groupOfKey.Insert(hash, {k, int(groups.size())});
            groups.push_back({int(i), int(i), 1, lo, hi});
        } else {
            Group& g = groups[std::size_t(known->second)];
            nextItem[std::size_t(g.last)] = int(i);
            g.last = int(i);
            ++g.count;
            g.lo = glm::min(g.lo, lo);
            g.hi = glm::max(g.hi, hi);
        }
    }
    // Where two renderers meet at equal depth the later one wins the pixel, so a group may only
    // move ahead of groups none of whose renderers it may meet: each joins the earliest batch of
    // its mesh and state that no batch after it stands in the way of.
    for (Group& g : groups) {
        const Prepared& p = prepared[std::size_t(opaque[std::size_t(g.first)].prepared)];
        int target = -1;
        for (int b = int(batches.size()) - 1; b >= 0; --b) {
            const Batch& batch = batches[std::size_t(b)];
            if (batch.mesh == p.mesh && batch.state == p.state && batch.mirrored == p.mirrored) target = b;
            if (MayMeet(batch, g)) break;
        }
        if (target < 0) {
            batches.push_back({p.mesh, p.state, p.mirrored, 0, g.count, g.first, g.last, g.lo, g.hi});
        } else {
            Batch& batch = batches[std::size_t(target)];
            nextItem[std::size_t(batch.lastItem)] = g.first;
            batch.lastItem = g.last;
            batch.count += g.count;
            batch.lo = glm::min(batch.lo, g.lo);
            batch.hi = glm::max(batch.hi, g.hi);
        }
    }
    int next = 0;
    for (Batch& b : batches) b.first = next, next += b.count;
    const std::size_t opaqueBatches = batches.size();
    instanceData.resize(std::size_t(next) * kInstanceFloats);
    auto writeInstance = [&](std::size_t slot, const Prepared& p) {
        Matrix4 mvp = viewProj * p.model;
        float* out = instanceData.data() + slot * kInstanceFloats;
        std::copy_n(&mvp[0][0], 16, out);
        std::copy_n(&p.normalMatrix[0][0], 9, out + 16);
        std::copy_n(&p.color.r, 4, out + 25);
    };
    for (const Batch& b : batches) {
        std::size_t slot = std::size_t(b.first);
        for (int i = b.firstItem; i >= 0; i = nextItem[std::size_t(i)])
            writeInstance(slot++, prepared[std::size_t(opaque[std::size_t(i)].prepared)]);
    }
    for (const Item& it : transparent) {
        const Prepared& p = prepared[std::size_t(it.prepared)];
        if (batches.size() > opaqueBatches) {
            Batch& last = batches.back();
            if (last.mesh == p.mesh && last.state == p.state && last.mirrored == p.mirrored) {
                instanceData.resize(instanceData.size() + kInstanceFloats);
                writeInstance(std::size_t(last.first + last.count++), p);
                continue;
            }
        }
        batches.push_back({p.mesh, p.state, p.mirrored, next++, 1});
        instanceData.resize(instanceData.size() + kInstanceFloats);
        writeInstance(std::size_t(batches.back().first), p);
    }
    if (batches.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    Upload(GL_ARRAY_BUFFER, instanceData.size() * sizeof(float), instanceData.data(), GL_STREAM_DRAW);

    BeginOpaque();
    for (std::size_t i = 0; i < opaqueBatches; ++i) DrawBatch(batches[i], light, stats);
    BeginTransparent();
    for (std::size_t i = opaqueBatches; i < batches.size(); ++i) DrawBatch(batches[i], light, stats);
    glDepthMask(GL_TRUE);
    SetFrontFace(GL_CCW);
}

void GraphicsDevice::Impl::BeginOpaque() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void GraphicsDevice::Impl::BeginTransparent() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
}

// One batch, its instances read from the instance buffer bound as GL_ARRAY_BUFFER.
void GraphicsDevice::Impl::DrawBatch(const Batch& b, const std::array<float, 9>& light, RenderStats& stats) {
    const MaterialState& st = states[std::size_t(b.state)];
    const bool flat = b.mesh->flat && st.program->flat;
    Apply(st, flat ? *st.program->flat : *st.program, light);
    // A mirrored transform turns the triangles around; keep their fronts visible.
    SetFrontFace(b.mirrored ? GL_CW : GL_CCW);
    BindVao(flat ? b.mesh->weldedVao : b.mesh->vao);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    const std::uintptr_t base = std::uintptr_t(b.first) * stride;
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(kInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(kInstanceAttribute + 4 + c, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
    glVertexAttribPointer(kInstanceAttribute + 7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + 25 * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_INT, nullptr, b.count);
    ++stats.drawCalls;
    stats.triangles += (long long)(b.mesh->count / 3) * b.count;
}

void GraphicsDevice::Impl::BindWarmUpTarget(FrameTarget target) {
    if (target != FrameTarget::Offscreen && samples <= 1) {
        // Frames go straight into the window: draw there (its formats are not a framebuffer's of
        // ours), in a corner that the next frame clears; WarmUp puts back a kept frame's texel.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (!warmFbo) {
        constexpr int kSide = 4;
        glGenFramebuffers(1, &warmFbo);
        glGenRenderbuffers(1, &warmColorRb);
        glGenRenderbuffers(1, &warmDepthRb);
        const int s = samples > 1 ? samples : 0;
        glBindRenderbuffer(GL_RENDERBUFFER, warmColorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, kSide, kSide);
        glBindRenderbuffer(GL_RENDERBUFFER, warmDepthRb);
        // The formats of the frame's own framebuffer, which the driver compiles its draws for.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, kSide, kSide);
        glBindFramebuffer(GL_FRAMEBUFFER, warmFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, warmColorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, warmDepthRb);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, warmFbo);
}

void GraphicsDevice::Impl::WarmUp(Runtime& runtime, FrameTarget target, RenderStats& stats) {
    BindWarmUpTarget(target);
    glViewport(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    // A frame kept in the window gets back the texel the draws below go over.
    std::optional<std::array<std::uint8_t, 4>> keptTexel;
    if (target == FrameTarget::KeptWindow && samples <= 1 && haveFrame) {
        keptTexel.emplace();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, keptTexel->data());
    }
    struct PutBack {
        const std::optional<std::array<std::uint8_t, 4>>& texel;
        ~PutBack() {
            if (!texel) return;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 1, 1);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            const auto& t = *texel;
            glClearColor(t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
    } putBack{keptTexel};

    // Every material state of the loaded renderers, each with a mesh it is drawn with.
    states.clear();
    stateOfMaterial.Clear();
    statesByHash.Clear();
    std::vector<GpuMesh*> meshOfState;
    const Mesh* quadMesh = Mesh::Primitive(PrimitiveType::Quad).get();
    GpuMesh* anyMesh = MeshFor(quadMesh);
    runtime.ForEachComponent(true, [&](Component* c) {
        auto* r = dynamic_cast<MeshRenderer*>(c);
        if (!r) return true;
        const Mesh* mesh = r->mesh().get();
        GpuMesh* gm = MeshFor(mesh);
        if (!gm || gm->count == 0)
            gm = anyMesh, mesh = quadMesh;  // drawn later (particles): its state still counts
        auto mat = r->activeMaterial();
        const int state = StateFor(mat ? *mat : FallbackMaterial()).state;
        // Drawn the way the frame will draw it: a flat mesh from its welded copy.
        if (gm->flat && states[std::size_t(state)].program->flat) Weld(*gm, *mesh);
        if (std::size_t(state) >= meshOfState.size()) meshOfState.resize(std::size_t(state) + 1, nullptr);
        if (!meshOfState[std::size_t(state)]) meshOfState[std::size_t(state)] = gm;
        return true;
    });
    // One instance shrunk to a point in the middle of the view: what it covers does not matter.
    std::array<float, kInstanceFloats> instance{};
    instance[0] = instance[5] = instance[10] = 1e-3f;
    instance[15] = 1;
    instance[16] = instance[20] = instance[24] = 1;
    instance[25] = instance[26] = instance[27] = instance[28] = 1;  // white, for the colour per instance
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof instance), instance.data(), GL_STREAM_DRAW);
    const std::array<float, 9> light{0, -1, 0, 1, 1, 1, 0, 0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        const bool transparent = pass == 1;
        if (transparent)
            BeginTransparent();
        else
            BeginOpaque();
        for (std::size_t s = 0; s < states.size(); ++s)
            if (states[s].transparent == transparent && meshOfState[s])
                DrawBatch({meshOfState[s], int(s), false, 0, 1}, light, stats);
    }
    glDepthMask(GL_TRUE);
    SetFrontFace(GL_CCW);

    // The textures the user interface draws, each once through the overlay program (none when
    // nothing is listed: a first draw costs the driver a compile, and memory). Those the overlay
    // draws from the sprite atlas go there, and the atlas is drawn once for them all; each other one
    // (and a sprite that finds no room, as the frame would draw it) is drawn from its own texture.
    std::vector<const Texture2D*> listed;
    for (const WarmUpSource& source : WarmUpSources()) source(runtime, listed);
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    if (listed.empty()) {
        glDisable(GL_SCISSOR_TEST);
        BindVao(0);
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    UseProgram(overlay.id);
    const Vector2 screen{1, 1};
    if (overlay.sentScreen != screen) glUniform2f(overlay.screen, screen.x, screen.y);
    overlay.sentScreen = screen;
    BindVao(overlayVao);
    const Vertex2D quad[4] = {{{0, 0}, {0, 0}, {1, 1, 1, 1}},
                              {{1, 0}, {1, 0}, {1, 1, 1, 1}},
                              {{1, 1}, {1, 1}, {1, 1, 1, 1}},
                              {{0, 1}, {0, 1}, {1, 1, 1, 1}}};
    const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof quad), quad, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof indices), indices, GL_STREAM_DRAW);
    // The sprites not in the atlas yet must find room there before the first frame. When they do
    // not, the atlas starts again at its height if all the sprites listed fit there (what the
    // scenes that went away left placed was taking the room), and grows only when they do not.
    std::vector<std::pair<int, int>> unplaced, all;
    for (const Texture2D* tex : listed) {
        if (!SpriteAtlas::Takes(tex)) continue;
        const int w = tex ? tex->width() : 1, h = tex ? tex->height() : 1;
        all.emplace_back(w + 2, h + 2);
        auto it = atlas.entries.find(tex);
        const bool placed = it != atlas.entries.end() && it->second.placed &&
                            (!it->second.life || it->second.life->alive) && it->second.width == w &&
                            it->second.height == h;
        if (!placed) unplaced.emplace_back(w + 2, h + 2);
    }
    if (atlas.wantsTaller || !atlas.Fit(unplaced)) {
        if (atlas.Fit(all, atlas.height)) {
            atlas.Restart();
            atlas.wantsTaller = false;
        } else if (atlas.height < SpriteAtlas::kSide) {
            do GrowAtlas();
            while (atlas.height < SpriteAtlas::kSide && !atlas.Fit(all, atlas.height));
        }
    }
    bool inAtlas = false;
    for (const Texture2D* tex : listed) {
        if (SpriteAtlas::Takes(tex) && PlaceInAtlas(tex)) {
            inAtlas = true;
            continue;
        }
        BindTexture(Texture(tex));
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
    }
    if (inAtlas) {
        BindTexture(atlas.id);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    BindVao(0);
}

// The atlas place of a sprite, its texels uploaded if they changed; null when there is no room.
const SpriteAtlas::Entry* GraphicsDevice::Impl::PlaceInAtlas(const Texture2D* tex) {
    SpriteAtlas::Entry& e = atlas.entries[tex];
    if (e.life && !e.life->alive) e = SpriteAtlas::Entry{};  // a new texture at a freed one's address
    const int w = tex ? tex->width() : 1, h = tex ? tex->height() : 1;
    if (e.placed && (e.width != w || e.height != h)) e = SpriteAtlas::Entry{};  // its old room stays unused
    if (!e.placed) {
        if (atlas.full || atlas.wantsTaller || !atlas.Allocate(w + 2, h + 2, e.x, e.y)) {
            if (atlas.height < SpriteAtlas::kSide)
                atlas.wantsTaller = true;  // grown before the next frame
            else
                atlas.full = true;
            return nullptr;
        }
        e.x += 1;
        e.y += 1;
        e.width = w;
        e.height = h;
        e.placed = true;
        if (tex) e.life = tex->Life();
    }
    if (e.uploaded && (!tex || e.version == tex->version())) return &e;
    if (!atlas.id) {
        glGenTextures(1, &atlas.id);
        BindTexture(atlas.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SpriteAtlas::kSide, atlas.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The texels with a border of copies of the edge ones, rows bottom first as the texture has them.
    static const std::uint8_t kWhite[4] = {255, 255, 255, 255};
    const std::uint8_t* pixels = tex ? tex->PixelData() : kWhite;
    const int pw = w + 2, ph = h + 2;
    atlas.scratch.resize(std::size_t(pw) * std::size_t(ph) * 4);
    for (int y = 0; y < ph; ++y) {
        const std::uint8_t* row = pixels + std::size_t(std::clamp(y - 1, 0, h - 1)) * std::size_t(w) * 4;
        std::uint8_t* out = atlas.scratch.data() + std::size_t(y) * std::size_t(pw) * 4;
        std::copy_n(row, 4, out);
        std::copy_n(row, std::size_t(w) * 4, out + 4);
        std::copy_n(row + std::size_t(w - 1) * 4, 4, out + std::size_t(pw - 1) * 4);
    }
    BindTexture(atlas.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, e.x - 1, e.y - 1, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE,
                    atlas.scratch.data());
    textureBytes += (long long)pw * ph * 4;
    if (tex) {
        tex->Uploaded();
        e.version = tex->version();
    }
    e.uploaded = true;
    return &e;
}

// The draws of the overlay list: a command of the atlas's group is drawn from the atlas, but for
// quads whose sprite finds no room there (or whose coordinates leave the sprite) which are drawn
// from their own textures in their turn; neighbouring runs of one texture are one draw.
void GraphicsDevice::Impl::PlanOverlay() {
    const auto& vertices = overlayList.vertices();
    const auto& indices = overlayList.indices();
    const auto& quadTextures = overlayList.quadTextures();
    overlayVertices.assign(vertices.begin(), vertices.end());
    overlayDraws.clear();
    auto add = [&](GLuint texture, std::uint32_t first, std::uint32_t count) {
        if (!overlayDraws.empty()) {
            OverlayDraw& last = overlayDraws.back();
            if (last.texture == texture && last.firstIndex + last.indexCount == first) {
                last.indexCount += count;
                return;
            }
        }
        overlayDraws.push_back({texture, first, count});
    };
    const float texelU = 1.0f / float(SpriteAtlas::kSide), texelV = 1.0f / float(atlas.height);
    for (const DrawCommand2D& cmd : overlayList.commands()) {
        if (cmd.group != &atlas) {
            add(Texture(cmd.texture), cmd.firstIndex, cmd.indexCount);
            continue;
        }
        for (std::uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; i += 6) {
            const std::uint32_t quad = indices[i] / 4;
            const Texture2D* tex = quadTextures[quad];
            Vertex2D* v = overlayVertices.data() + std::size_t(quad) * 4;
            bool inside = true;
            for (int k = 0; k < 4; ++k)
                inside = inside && v[k].uv.x >= 0 && v[k].uv.x <= 1 && v[k].uv.y >= 0 && v[k].uv.y <= 1;
            const SpriteAtlas::Entry* e = inside ? PlaceInAtlas(tex) : nullptr;
            if (!e) {
                add(Texture(tex), i, 6);
                continue;
            }
            for (int k = 0; k < 4; ++k)
                v[k].uv = {(float(e->x) + v[k].uv.x * float(e->width)) * texelU,
                           (float(e->y) + v[k].uv.y * float(e->height)) * texelV};
            add(atlas.id, i, 6);
        }
    }
}

void GraphicsDevice::Impl::DrawOverlays(Runtime& runtime, int width, int height, RenderStats& stats) {
    if (atlas.wantsTaller) GrowAtlas();
    if (atlas.full && ++atlas.framesSinceRestart > SpriteAtlas::kFramesBetweenRestarts) atlas.Restart();
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (auto& [order, pass] : OverlayPasses()) {
        overlayList.Clear();
        pass(runtime, width, height, overlayList);
        if (overlayList.empty()) continue;
        PlanOverlay();
        UseProgram(overlay.id);
        const Vector2 screen{float(width), float(height)};
        if (overlay.sentScreen != screen) glUniform2f(overlay.screen, screen.x, screen.y);
        overlay.sentScreen = screen;
        BindVao(overlayVao);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
        Upload(GL_ARRAY_BUFFER, overlayVertices.size() * sizeof(Vertex2D), overlayVertices.data(),
               GL_STREAM_DRAW);
        Upload(GL_ELEMENT_ARRAY_BUFFER, overlayList.indices().size() * sizeof(std::uint32_t),
               overlayList.indices().data(), GL_STREAM_DRAW);
        for (const OverlayDraw& draw : overlayDraws) {
            BindTexture(draw.texture);
            glDrawElements(GL_TRIANGLES, GLsizei(draw.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(std::uintptr_t(draw.firstIndex) * sizeof(std::uint32_t)));
            ++stats.drawCalls;
            stats.triangles += draw.indexCount / 3;
        }
    }
    glDisable(GL_BLEND);
}

void GraphicsDevice::RenderFrame(Runtime* runtime, int width, int height, FrameTarget target) {
    Impl& d = *impl_;
    width = std::max(1, width);
    height = std::max(1, height);
    stats_ = {};
    d.textureBytes = 0;
    d.Collect();
    d.ForgetContextState();
    RendererVisibility::BeginFrame();
    glActiveTexture(GL_TEXTURE0);
    // Without multisampling a frame only the window shows, or one the window keeps, needs no
    // framebuffer of its own.
    d.drewToWindow = target != FrameTarget::Offscreen && d.samples <= 1;
    if (d.drewToWindow) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        d.haveFrame = false;
    } else {
        d.EnsureFramebuffer(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, d.DrawTarget());
    }
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (runtime) {
        d.cameras.clear();
        for (Camera* c : runtime->Enabled<Camera>())
            if (c->isActiveAndEnabled()) d.cameras.push_back(c);
        StableSortInPlace(d.cameras.begin(), d.cameras.end(),
                          [](Camera* a, Camera* b) { return a->depth < b->depth; });
        if (!d.cameras.empty()) d.PrepareRenderers(*runtime);

        Light* light = Light::Find();
        // A scene without a light gets a Light's defaults (made once: a component allocates).
        static const Light unlit;
        Vector3 lightDir = light ? glm::normalize(light->direction()) : Light::DefaultDirection();
        const Light& lit = light ? *light : unlit;
        Color lc = lit.color;
        float li = lit.intensity;
        Color amb = lit.ambientColor;
        Vector3 lightColor = Vector3(lc.r, lc.g, lc.b) * li;
        std::array<float, 9> lighting = {lightDir.x,   lightDir.y, lightDir.z, lightColor.x, lightColor.y,
                                         lightColor.z, amb.r,      amb.g,      amb.b};

        for (Camera* cam : d.cameras) {
            // The camera's viewport, in this framebuffer's pixels.
            GLint vx = GLint(cam->rect.x * width), vy = GLint(cam->rect.y * height);
            GLsizei vw = std::max(1, GLsizei(cam->rect.width * width)),
                    vh = std::max(1, GLsizei(cam->rect.height * height));
            glViewport(vx, vy, vw, vh);
            glEnable(GL_SCISSOR_TEST);
            glScissor(vx, vy, vw, vh);
            if (cam->clearFlags == CameraClearFlags::SolidColor) {
                Color bg = cam->backgroundColor;
                glClearColor(bg.r, bg.g, bg.b, 1);
                glDepthMask(GL_TRUE);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            } else if (cam->clearFlags == CameraClearFlags::Depth) {
                glDepthMask(GL_TRUE);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            glDisable(GL_SCISSOR_TEST);
            d.DrawCamera(*cam, lighting, stats_);
        }
        d.DrawOverlays(*runtime, width, height, stats_);
        d.BindVao(0);
    }
    if (!d.drewToWindow) {
        d.Resolve();
        d.haveFrame = true;
        d.frameWidth = d.fbWidth;
        d.frameHeight = d.fbHeight;
    } else if (target == FrameTarget::KeptWindow) {
        d.haveFrame = true;
        d.frameWidth = width;
        d.frameHeight = height;
    }
    stats_.textureBytesUploaded = d.textureBytes;
    d.CheckErrors();
}

long long GraphicsDevice::TextureBytesHeld() const {
    return impl_->HeldTextureBytes();
}

RenderStats GraphicsDevice::Prepare(Runtime& runtime, int width, int height, FrameTarget target) {
    Impl& d = *impl_;
    RenderStats stats;
    if (target == FrameTarget::Offscreen || d.samples > 1)
        d.EnsureFramebuffer(std::max(1, width), std::max(1, height));
    d.textureBytes = 0;
    d.Collect();
    d.ForgetContextState();
    glActiveTexture(GL_TEXTURE0);
    if (target != FrameTarget::Offscreen && d.samples <= 1 && !d.haveFrame) {
        // The window's buffers get their memory at their first use: the whole of them is cleared
        // once (here, unless ClearWindowAhead did), and waited for, so that the first frame does
        // not wait for it (nothing is shown or kept there yet).
        ClearWindowAhead(width, height, target);
        if (!d.windowClearWaited) glFinish();
        d.windowClearWaited = true;
    }
    d.WarmUp(runtime, target, stats);
    // What the scenes draw is on the GPU now; art they do not draw yet waits there for its first
    // use without its decoded pixels.
    Texture2D::DropCopiesNotUploaded();
    // Frames read back from the device's framebuffer find it where the last frame left it.
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    stats.textureBytesUploaded = d.textureBytes;
    d.textureBytes = 0;
    d.CheckErrors();
    return stats;
}

void GraphicsDevice::ClearWindowAhead(int width, int height, FrameTarget target) {
    Impl& d = *impl_;
    if (target == FrameTarget::Offscreen || d.samples > 1 || d.haveFrame || d.touchedWindow) return;
    d.touchedWindow = true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(1, width), std::max(1, height));
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Started, not waited for: the rasteriser's threads clear while the game goes on.
    glFlush();
}

void GraphicsDevice::AddWarmUpSource(WarmUpSource source) {
    WarmUpSources().push_back(std::move(source));
}

void GraphicsDevice::BlitToWindow(int width, int height) {
    Impl& d = *impl_;
    if (!d.haveFrame || d.drewToWindow) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, d.fbWidth, d.fbHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
}

void GraphicsDevice::Finish() {
    glFlush();  // as in CheckErrors: the driver's thread does the queued work, this one waits
    glFinish();
}

bool GraphicsDevice::SaveFrame(const std::string& pngPath) {
    Impl& d = *impl_;
    if (!d.haveFrame) return false;
    constexpr int kStripRows = 32;
    const int w = d.frameWidth, h = d.frameHeight;
    const std::size_t rowBytes = std::size_t(w) * 4;
    std::vector<std::uint8_t> strip(rowBytes * kStripRows);
    int first = 0, count = 0;  // the image rows (from the top) the strip holds
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.drewToWindow ? 0 : d.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return SavePng(
        w, h,
        [&](int y) -> const std::uint8_t* {
            if (y >= first + count) {
                first = y;
                count = std::min(kStripRows, h - y);
                // GL counts rows from the bottom: image rows first..first+count-1 are GL rows
                // h-first-count..h-first-1, read bottom-up.
                glReadPixels(0, h - first - count, w, count, GL_RGBA, GL_UNSIGNED_BYTE, strip.data());
            }
            return strip.data() + std::size_t(count - 1 - (y - first)) * rowBytes;
        },
        pngPath);
}

bool GraphicsDevice::ReadFrame(Image& out) {
    Impl& d = *impl_;
    if (!d.haveFrame) return false;
    out.width = d.frameWidth;
    out.height = d.frameHeight;
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.drewToWindow ? 0 : d.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // GL's rows run bottom-up; turned over in place (a frame is megabytes).
    const std::ptrdiff_t row = std::ptrdiff_t(out.width) * 4;
    auto rows = out.rgba.begin();
    for (int y = 0; y < out.height / 2; ++y)
        std::swap_ranges(rows + y * row, rows + (y + 1) * row, rows + (out.height - 1 - y) * row);
    return true;
}

}  // namespace Engine
