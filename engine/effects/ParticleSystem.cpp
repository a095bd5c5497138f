#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "libs/Orv.Random/Generator.h"

namespace Engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kParticleLimit = 100000;
// A looping system given a long frame catches up on at most this many cycles.
constexpr int kMaxCyclesPerStep = 64;
// Width of the colour texture: one texel per drawn particle, row by row.
constexpr int kColourTextureWidth = 64;
const Vector3 kGravity{0, -9.81f, 0};

Color Multiply(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

ParticleSystem::ParticleSystem() : mesh_(std::make_shared<Mesh>()), material_(FilterMode::Point) {
    primitive = PrimitiveType::None;
    SetMesh(mesh_);
}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
    f.Include<Renderer>();
    f("duration", &ParticleSystem::duration);
    f("loop", &ParticleSystem::loop);
    f("playOnAwake", &ParticleSystem::playOnAwake);
    f("startLifetime", &ParticleSystem::startLifetime);
    f("startSpeed", &ParticleSystem::startSpeed);
    f("startSize", &ParticleSystem::startSize);
    f("startRotation", &ParticleSystem::startRotation);
    f("angularVelocity", &ParticleSystem::angularVelocity);
    f("startColor", &ParticleSystem::startColor);
    f("gravityModifier", &ParticleSystem::gravityModifier);
    f("maxParticles", &ParticleSystem::maxParticles);
    f("rateOverTime", &ParticleSystem::rateOverTime);
    f("bursts", &ParticleSystem::bursts);
    f("shape", &ParticleSystem::shape);
    f("shapeAngle", &ParticleSystem::shapeAngle);
    f("shapeRadius", &ParticleSystem::shapeRadius);
    f("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
    f("colorOverLifetime", &ParticleSystem::colorOverLifetime);
    f("particleAspect", &ParticleSystem::particleAspect);
    f("flutterSpeed", &ParticleSystem::flutterSpeed);
    f("randomSeed", &ParticleSystem::randomSeed);
}

void ParticleSystem::Awake() {
    EnsureEffectsPass();
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

void ParticleSystem::Play() {
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    rateCarry_ = 0;
    cycleFresh_ = true;
}

void ParticleSystem::Stop() {
    playing_ = emitting_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Emit(int count) {
    EmitNow(count);
}

void ParticleSystem::SetRandomSeed(int seed) {
    randomSeed = seed;
    random_ = std::make_unique<Orv::Random::Generator>(seed);
}

Orv::Random::Generator& ParticleSystem::Random() {
    if (!random_) random_ = std::make_unique<Orv::Random::Generator>(randomSeed);
    return *random_;
}

void ParticleSystem::Simulate(float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    const Vector3 g = kGravity * (std::isfinite(gravityModifier) ? gravityModifier : 0.0f);

    // Age, retire and move the live particles, keeping their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (!(p.age < p.lifetime)) continue;
        p.position += p.velocity * dt + g * (0.5f * dt * dt);
        p.velocity += g * dt;
        p.rotation += p.angularVelocity * dt;
        particles_[kept++] = p;
    }
    particles_.resize(kept);

    if (emitting_) {
        const float cycle = std::max(std::isfinite(duration) ? duration : 0.0f, 0.01f);
        const double rate = std::isfinite(rateOverTime) ? std::max(0.0f, rateOverTime) : 0.0;
        float remaining = dt;
        for (int cycles = 0; cycles < kMaxCyclesPerStep;) {
            const float from = time_, to = std::min(cycle, time_ + remaining);
            for (const ParticleBurst& burst : bursts) {
                const float t = std::max(0.0f, burst.time);
                if ((t > from || (cycleFresh_ && t >= from)) && t <= to) EmitNow(burst.count);
            }
            cycleFresh_ = false;
            // The small allowance keeps 60 steps of 1/60 s at 10 per second from emitting only 9.
            rateCarry_ += rate * double(to - from);
            const double due = std::floor(rateCarry_ + 1e-4);
            rateCarry_ -= due;
            EmitNow(int(std::min(due, double(kParticleLimit))));
            remaining -= to - from;
            time_ = to;
            if (time_ < cycle) break;
            if (!loop) {
                emitting_ = false;
                break;
            }
            time_ = 0;
            cycleFresh_ = true;
            ++cycles;
            if (remaining <= 0) break;
        }
    }

    const bool curve = !sizeOverLifetime.empty();
    for (Particle& p : particles_) {
        const float t = Clamp01(p.NormalizedAge());
        p.size = p.startSize * (curve ? sizeOverLifetime.Evaluate(t) : 1.0f);
        p.color = Multiply(p.startColor, colorOverLifetime.Evaluate(t));
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::EmitNow(int count) {
    const int cap = std::clamp(maxParticles, 0, kParticleLimit);
    count = std::min(count, cap - particleCount());
    if (count <= 0) return;
    Orv::Random::Generator& random = Random();
    auto draw = [&random] { return static_cast<float>(random.NextDouble()); };
    const Matrix4 model = transform()->LocalToWorldMatrix();
    const Quaternion rotation = transform()->rotation();
    const float radius = std::isfinite(shapeRadius) ? std::max(0.0f, shapeRadius) : 0.0f;
    const float angle = glm::radians(std::clamp(std::isfinite(shapeAngle) ? shapeAngle : 0.0f, 0.0f, 90.0f));
    const float size0 = sizeOverLifetime.empty() ? 1.0f : sizeOverLifetime.Evaluate(0);
    const Color colour0 = colorOverLifetime.Evaluate(0);

    for (int i = 0; i < count; ++i) {
        Particle p;
        p.lifetime = std::max(0.0f, startLifetime.Lerp(draw()));
        const float speed = startSpeed.Lerp(draw());
        p.startSize = std::max(0.0f, startSize.Lerp(draw()));
        p.rotation = startRotation.Lerp(draw());
        p.angularVelocity = angularVelocity.Lerp(draw());
        p.startColor = startColor.Lerp(draw());
        p.flutterPhase = 360 * draw();
        const float du = draw(), dv = draw(), pu = draw(), pv = draw();

        // Uniform over the cap of directions (cos of the polar angle uniform), then the position.
        const float cosTheta = shape == ParticleShape::Cone ? 1 - du * (1 - std::cos(angle)) : 1 - 2 * du;
        const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        const float phi = 2 * kPi * dv;
        const Vector3 dir(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        Vector3 offset;
        if (shape == ParticleShape::Cone) {
            const float r = radius * std::sqrt(pu), a = 2 * kPi * pv;
            offset = {r * std::cos(a), 0, r * std::sin(a)};
        } else {
            offset = dir * (radius * std::cbrt(pu));
        }
        p.position = Vector3(model * Vector4(offset, 1));
        p.velocity = rotation * dir * speed;
        p.size = p.startSize * size0;
        p.color = Multiply(p.startColor, colour0);
        particles_.push_back(p);
    }
}

std::vector<std::size_t> ParticleSystem::DrawOrder(const EffectViewer& viewer) const {
    // Back to front, so that blended quads cover the ones behind them.
    std::vector<std::size_t> order(particles_.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::vector<float> depth(particles_.size());
    for (std::size_t i = 0; i < particles_.size(); ++i)
        depth[i] = glm::dot(particles_[i].position - viewer.position, viewer.forward);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });
    return order;
}

void ParticleSystem::Build(Mesh& out, const EffectViewer& viewer, const std::vector<std::size_t>& order,
                           bool colourUvs, int textureWidth, int textureHeight) const {
    out.vertices.clear();
    out.normals.clear();
    out.uv.clear();
    out.triangles.clear();
    const float aspect = std::isfinite(particleAspect) ? std::max(0.0f, particleAspect) : 1.0f;
    const Vector3 normal = -viewer.forward;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Particle& p = particles_[order[k]];
        float halfW = p.size * 0.5f, halfH = p.size * aspect * 0.5f;
        if (flutterSpeed != 0) {
            const float tumble = std::cos(glm::radians(p.flutterPhase + flutterSpeed * p.age));
            halfH *= std::max(std::abs(tumble), 0.05f);
        }
        const float r = glm::radians(p.rotation), c = std::cos(r), s = std::sin(r);
        const Vector3 across = (c * viewer.right + s * viewer.up) * halfW;
        const Vector3 upward = (c * viewer.up - s * viewer.right) * halfH;
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        // Bottom-left, bottom-right, top-right, top-left: counter-clockwise as the viewer sees it.
        out.vertices.insert(out.vertices.end(), {p.position - across - upward, p.position + across - upward,
                                                 p.position + across + upward, p.position - across + upward});
        out.normals.insert(out.normals.end(), {normal, normal, normal, normal});
        if (colourUvs) {
            const Vector2 texel((float(k % textureWidth) + 0.5f) / float(textureWidth),
                                (float(k / textureWidth) + 0.5f) / float(textureHeight));
            out.uv.insert(out.uv.end(), {texel, texel, texel, texel});
        } else {
            out.uv.insert(out.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        }
        out.triangles.insert(out.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

void ParticleSystem::BakeMesh(Mesh& out, const Camera* camera) const {
    const EffectViewer viewer = EffectViewer::From(camera);
    Build(out, viewer, DrawOrder(viewer), false, 1, 1);
    out.MarkChanged();
}

void ParticleSystem::UpdateMesh(const Camera* camera) {
    const bool colourUvs = material_.Prepare(*this, true);
    if (particles_.empty() && mesh_->vertices.empty()) return;
    const EffectViewer viewer = EffectViewer::From(camera);

    int rows = 1;
    while (rows * kColourTextureWidth < particleCount()) rows *= 2;
    const std::vector<std::size_t> order = DrawOrder(viewer);
    Build(*mesh_, viewer, order, colourUvs, kColourTextureWidth, rows);
    if (colourUvs) {
        // Texel k holds the colour of the k-th quad drawn.
        Texture2D& colours = material_.colours();
        if (colours.width() != kColourTextureWidth || colours.height() != rows)
            colours.Reinitialize(kColourTextureWidth, rows);
        std::vector<Color32> texels(std::size_t(kColourTextureWidth) * std::size_t(rows));
        for (std::size_t k = 0; k < order.size(); ++k) texels[k] = Color32::From(particles_[order[k]].color);
        colours.SetPixels32(texels);
        colours.Apply();
    }
    MoveIntoObjectSpace(*mesh_, *this);
    mesh_->MarkChanged();
}

}  // namespace Engine
