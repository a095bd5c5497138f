#include "engine/render/GraphicsDevice.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {
namespace {

// ------------------------------------------------------------------ shader sources

const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
uniform mat4 u_MVP;
uniform mat3 u_NormalMatrix;
out vec3 v_Normal;
out vec2 v_UV;
void main() {
    v_Normal = u_NormalMatrix * a_Normal;
    v_UV = a_UV;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
)";

const char* kLitFragment = R"(
in vec3 v_Normal;
in vec2 v_UV;
uniform vec4 _Color0;
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
out vec4 o_Color;
void main() {
    vec3 n = normalize(v_Normal);
    float diffuse = max(dot(n, -u_LightDir), 0.0);
    vec3 lit = _Color0.rgb * (u_Ambient + u_LightColor * diffuse);
    o_Color = vec4(min(lit, vec3(1.0)), _Color0.a);
}
)";

const char* kUnlitFragment = R"(
in vec3 v_Normal;
in vec2 v_UV;
uniform vec4 _Color0;
uniform sampler2D _MainTex;
out vec4 o_Color;
void main() {
    o_Color = _Color0 * texture(_MainTex, v_UV);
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

// Defaults for the properties a material leaves out.
struct PropertyDefaults {
    std::vector<std::pair<std::string, Color>> colors;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, int>> ints;
};

const PropertyDefaults& DefaultsFor(const std::string& shader) {
    static const std::map<std::string, PropertyDefaults> table = {
        {"Lit", {{{"_Color0", Color{}}}, {}, {}}},
        {"Unlit", {{{"_Color0", Color{}}}, {}, {}}},
        {"Bar",
         {{{"_Color0", Color{}}, {"_Color1", Color{0, 0, 0, 0.25f}}},
          {{"_Level", 0.0f}},
          {{"_Vertical", 0}}}},
        {"Grid",
         {{{"_Color0", Color{}}, {"_Color1", Color{0, 0, 0, 1}}},
          {{"_LineWidth", 0.04f}},
          {{"_Width", 1}, {"_Height", 1}}}},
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

struct Program {
    GLuint id = 0;
    GLint mvp = -1, normalMatrix = -1, lightDir = -1, lightColor = -1, ambient = -1, screen = -1,
          texture = -1;
    std::unordered_map<std::string, GLint> locations;

    GLint Location(const std::string& name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint loc = glGetUniformLocation(id, name.c_str());
        locations.emplace(name, loc);
        return loc;
    }
};

struct GpuMesh {
    std::shared_ptr<const LifeFlag> life;
    unsigned version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

struct GpuTexture {
    std::shared_ptr<const LifeFlag> life;
    unsigned version = 0;
    GLuint id = 0;
    int width = 0, height = 0;
};

std::vector<std::pair<int, GraphicsDevice::OverlayPass>>& OverlayPasses() {
    static std::vector<std::pair<int, GraphicsDevice::OverlayPass>> passes;
    return passes;
}

}  // namespace

struct GraphicsDevice::Impl {
    Dialect dialect;
    std::map<std::string, Program> programs;
    Program overlay;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture2D*, GpuTexture> textures;
    GLuint white = 0;
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    GLuint msFbo = 0, msColorRb = 0, msDepthRb = 0;
    int samples = 0;
    int fbWidth = 0, fbHeight = 0;
    bool haveFrame = false;
    GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
    bool reportedError = false;
    long long textureBytes = 0;  // uploaded during the current frame

    // Frames are drawn multisampled (when the driver offers it) for smooth 3-D edges, then
    // resolved into a plain framebuffer that is read back or copied to the window.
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
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the offscreen framebuffer is incomplete");
        if (samples > 1) {
            glBindRenderbuffer(GL_RENDERBUFFER, msColorRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, msDepthRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColorRb);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      msDepthRb);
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
            glBindTexture(GL_TEXTURE_2D, g.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const void* data = tex->GetPixels32().data();
            if (g.width == tex->width() && g.height == tex->height())
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->width(), tex->height(), GL_RGBA,
                                GL_UNSIGNED_BYTE, data);
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, data);
            GLint filter = tex->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            textureBytes += (long long)tex->width() * tex->height() * 4;
            g.version = tex->version();
            g.width = tex->width();
            g.height = tex->height();
        }
        return g.id;
    }

    GpuMesh* MeshFor(const Mesh* mesh) {
        if (!mesh || mesh->triangles.empty() || mesh->vertices.empty()) return nullptr;
        GpuMesh& g = meshes[mesh];
        if (g.life && !g.life->alive) g = GpuMesh{};
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            g.life = mesh->Life();
        }
        if (g.version != mesh->version()) {
            std::vector<float> data;
            data.reserve(mesh->vertices.size() * 8);
            for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
                Vector3 p = mesh->vertices[i];
                Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vector3(0, 0, 1);
                Vector2 t = i < mesh->uv.size() ? mesh->uv[i] : Vector2(0);
                data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
            }
            // Indices past the vertex array would read out of bounds on the GPU: drop them.
            std::vector<std::uint32_t> idx;
            idx.reserve(mesh->triangles.size());
            for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
                auto a = mesh->triangles[i], b = mesh->triangles[i + 1], c = mesh->triangles[i + 2];
                if (a < mesh->vertices.size() && b < mesh->vertices.size() && c < mesh->vertices.size())
                    idx.insert(idx.end(), {a, b, c});
            }
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(),
                         GL_STATIC_DRAW);
            const GLsizei stride = 8 * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(6 * sizeof(float)));
            glBindVertexArray(0);
            g.count = GLsizei(idx.size());
            g.version = mesh->version();
        }
        return &g;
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
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    void CheckErrors() {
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
    for (const std::string& name : Material::ShaderNames()) {
        Program p;
        p.id = Link(ShaderSource(name, false, dialect), ShaderSource(name, true, dialect), name);
        p.mvp = glGetUniformLocation(p.id, "u_MVP");
        p.normalMatrix = glGetUniformLocation(p.id, "u_NormalMatrix");
        p.lightDir = glGetUniformLocation(p.id, "u_LightDir");
        p.lightColor = glGetUniformLocation(p.id, "u_LightColor");
        p.ambient = glGetUniformLocation(p.id, "u_Ambient");
        impl_->programs.emplace(name, std::move(p));
    }
    Program& o = impl_->overlay;
    o.id = Link(ShaderSource("Overlay", false, dialect), ShaderSource("Overlay", true, dialect), "Overlay");
    o.screen = glGetUniformLocation(o.id, "u_Screen");
    o.texture = glGetUniformLocation(o.id, "u_Texture");

    const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &impl_->white);
    glBindTexture(GL_TEXTURE_2D, impl_->white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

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
    glDeleteProgram(d.overlay.id);
    for (auto& [k, t] : d.textures) glDeleteTextures(1, &t.id);
    for (auto& [k, m] : d.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteTextures(1, &d.white);
    glDeleteVertexArrays(1, &d.overlayVao);
    glDeleteBuffers(1, &d.overlayVbo);
    glDeleteBuffers(1, &d.overlayIbo);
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

void GraphicsDevice::RenderFrame(Runtime* runtime, int width, int height) {
    Impl& d = *impl_;
    width = std::max(1, width);
    height = std::max(1, height);
    stats_ = {};
    d.textureBytes = 0;
    d.EnsureFramebuffer(width, height);
    d.Collect();
    glBindFramebuffer(GL_FRAMEBUFFER, d.DrawTarget());
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (runtime) {
        std::vector<Camera*> cameras;
        for (Camera* c : runtime->Enabled<Camera>())
            if (c->isActiveAndEnabled()) cameras.push_back(c);
        std::stable_sort(cameras.begin(), cameras.end(),
                         [](Camera* a, Camera* b) { return a->depth < b->depth; });

        std::vector<MeshRenderer*> renderers;
        for (MeshRenderer* r : runtime->Enabled<MeshRenderer>())
            if (r->isActiveAndEnabled()) renderers.push_back(r);

        Light* light = Light::Find();
        Vector3 lightDir = light ? glm::normalize(light->direction()) : Light::DefaultDirection();
        Color lc = light ? light->color : Light().color;
        float li = light ? light->intensity : Light().intensity;
        Color amb = light ? light->ambientColor : Light().ambientColor;
        Vector3 lightColor = Vector3(lc.r, lc.g, lc.b) * li;
        Vector3 ambient(amb.r, amb.g, amb.b);

        for (Camera* cam : cameras) {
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

            Matrix4 view = cam->worldToCameraMatrix();
            Matrix4 proj = cam->projectionMatrix();
            Matrix4 viewProj = proj * view;

            struct Item {
                MeshRenderer* renderer;
                Material* material;
                Matrix4 model;
                float viewDepth;
            };
            std::vector<Item> opaque, transparent;
            static Material fallback("Lit");
            for (MeshRenderer* r : renderers) {
                auto mat = r->activeMaterial();
                Material* m = mat ? mat.get() : &fallback;
                Matrix4 model = r->transform()->LocalToWorldMatrix();
                float depth = -(view * model[3]).z;
                (m->transparent ? transparent : opaque).push_back({r, m, model, depth});
            }
            std::stable_sort(transparent.begin(), transparent.end(),
                             [](const Item& a, const Item& b) { return a.viewDepth > b.viewDepth; });

            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            auto draw = [&](const Item& it) {
                auto mesh = it.renderer->mesh();
                GpuMesh* gm = d.MeshFor(mesh.get());
                if (!gm || gm->count == 0) return;
                auto pit = d.programs.find(it.material->shader);
                if (pit == d.programs.end()) pit = d.programs.find("Lit");
                Program& p = pit->second;
                glUseProgram(p.id);
                Matrix4 mvp = viewProj * it.model;
                glUniformMatrix4fv(p.mvp, 1, GL_FALSE, &mvp[0][0]);
                glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(it.model)));
                glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
                glUniform3fv(p.lightDir, 1, &lightDir[0]);
                glUniform3fv(p.lightColor, 1, &lightColor[0]);
                glUniform3fv(p.ambient, 1, &ambient[0]);
                const PropertyDefaults& defaults = DefaultsFor(it.material->shader);
                auto setColor = [&](const std::string& n, const Color& c) {
                    if (GLint loc = p.Location(n); loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
                };
                auto setFloat = [&](const std::string& n, float v) {
                    if (GLint loc = p.Location(n); loc >= 0) glUniform1f(loc, v);
                };
                auto setInt = [&](const std::string& n, int v) {
                    if (GLint loc = p.Location(n); loc >= 0) glUniform1i(loc, v);
                };
                for (auto& [n, c] : defaults.colors) setColor(n, c);
                for (auto& [n, v] : defaults.floats) setFloat(n, v);
                for (auto& [n, v] : defaults.ints) setInt(n, v);
                for (auto& [n, c] : it.material->colors.items) setColor(n, c);
                for (auto& [n, v] : it.material->floats.items) setFloat(n, v);
                for (auto& [n, v] : it.material->ints.items) setInt(n, v);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, d.Texture(it.material->GetTexture("_MainTex").get()));
                if (GLint loc = p.Location("_MainTex"); loc >= 0) glUniform1i(loc, 0);
                // A mirrored transform turns the triangles around; keep their fronts visible.
                glFrontFace(glm::determinant(glm::mat3(it.model)) < 0 ? GL_CW : GL_CCW);
                glBindVertexArray(gm->vao);
                glDrawElements(GL_TRIANGLES, gm->count, GL_UNSIGNED_INT, nullptr);
                ++stats_.drawCalls;
                stats_.triangles += gm->count / 3;
            };
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            for (auto& it : opaque) draw(it);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            for (auto& it : transparent) draw(it);
            glDepthMask(GL_TRUE);
            glFrontFace(GL_CCW);
        }

        // Overlays: the user interface on top, in screen pixels.
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        DrawList2D list;
        for (auto& [order, pass] : OverlayPasses()) {
            list.Clear();
            pass(*runtime, width, height, list);
            if (list.empty()) continue;
            glUseProgram(d.overlay.id);
            glUniform2f(d.overlay.screen, float(width), float(height));
            glUniform1i(d.overlay.texture, 0);
            glBindVertexArray(d.overlayVao);
            glBindBuffer(GL_ARRAY_BUFFER, d.overlayVbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices().size() * sizeof(Vertex2D)),
                         list.vertices().data(), GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.overlayIbo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices().size() * sizeof(std::uint32_t)),
                         list.indices().data(), GL_STREAM_DRAW);
            glActiveTexture(GL_TEXTURE0);
            for (const DrawCommand2D& cmd : list.commands()) {
                glBindTexture(GL_TEXTURE_2D, d.Texture(cmd.texture));
                glDrawElements(
                    GL_TRIANGLES, GLsizei(cmd.indexCount), GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(std::uintptr_t(cmd.firstIndex) * sizeof(std::uint32_t)));
                ++stats_.drawCalls;
                stats_.triangles += cmd.indexCount / 3;
            }
            glBindVertexArray(0);
        }
        glDisable(GL_BLEND);
    }
    d.Resolve();
    stats_.textureBytesUploaded = d.textureBytes;
    d.haveFrame = true;
    d.CheckErrors();
}

void GraphicsDevice::BlitToWindow(int width, int height) {
    Impl& d = *impl_;
    if (!d.haveFrame) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, d.fbWidth, d.fbHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
}

void GraphicsDevice::Finish() {
    glFinish();
}

bool GraphicsDevice::ReadFrame(Image& out) {
    Impl& d = *impl_;
    if (!d.haveFrame) return false;
    out.width = d.fbWidth;
    out.height = d.fbHeight;
    out.rgba.assign(std::size_t(out.width) * out.height * 4, 0);
    std::vector<std::uint8_t> raw(out.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    const std::size_t row = std::size_t(out.width) * 4;
    for (int y = 0; y < out.height; ++y)
        std::copy_n(raw.data() + std::size_t(out.height - 1 - y) * row, row,
                    out.rgba.data() + std::size_t(y) * row);
    return true;
}

}  // namespace Engine
