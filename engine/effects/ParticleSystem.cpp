#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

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
constexpr std::uint32_t kDead = std::numeric_limits<std::uint32_t>::max();
const Vector3 kGravity{0, -9.81f, 0};

Color Multiply(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The normal of every quad facing `viewer`, in the space of a mesh drawn through `model`: the
// device turns normals by the inverse transpose of the model matrix, and the transpose undoes it.
Vector3 QuadNormal(const Matrix4& model, const EffectViewer& viewer) {
    return glm::transpose(glm::mat3(model)) * -viewer.forward;
}

// Appends the two triangles of quads [from, to) (four vertices each) to `triangles`.
void WriteTriangles(std::vector<std::uint32_t>& triangles, std::size_t from, std::size_t to, bool mirrored) {
    const std::size_t first = triangles.size();
    triangles.resize(first + 6 * (to - from));
    std::uint32_t* t = triangles.data() + first;
    const std::uint32_t b = 1 + (mirrored ? 1 : 0), c = 2 - (mirrored ? 1 : 0);  // a mirror swaps corners
    for (std::size_t k = from; k < to; ++k, t += 6) {
        const auto base = static_cast<std::uint32_t>(4 * k);
        t[0] = base, t[1] = base + b, t[2] = base + c;
        t[3] = base, t[4] = base + b + 1, t[5] = base + c + 1;
    }
}

// A key whose unsigned order is far to near: the float's bits made to sort as unsigned
// integers, then reversed. NaN sorts last and -0 as 0, so that the order is strict.
std::uint32_t DepthKey(float depth) {
    if (std::isnan(depth)) return std::numeric_limits<std::uint32_t>::max();
    if (depth == 0) depth = 0;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof bits);
    const std::uint32_t ascending = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

// Puts `order` into drawing order for `viewer`: far to near, equal depths in emission order.
// `order` holds the particles ordered before, all of them still alive; when none has come since
// and their order still holds (nothing moved across another), it is kept. Otherwise the
// (depth key, index) pairs are radix sorted, four passes of one byte at most, linear in the count
// and stable, so equal depths keep emission order. `keys` and `scratch` are working space kept by
// the caller for its capacity.
void SortBackToFront(const std::vector<Particle>& particles, const EffectViewer& viewer,
                     std::vector<std::uint32_t>& order, std::vector<std::uint64_t>& keys,
                     std::vector<std::uint64_t>& scratch) {
    const std::size_t n = particles.size();
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float d = glm::dot(particles[i].position - viewer.position, viewer.forward);
        keys[i] = std::uint64_t(DepthKey(d)) << 32 | std::uint64_t(i);
    }
    if (order.size() == n) {
        bool holds = true;
        for (std::size_t k = 1; k < n && holds; ++k) holds = keys[order[k - 1]] < keys[order[k]];
        if (holds) return;
    }
    scratch.resize(n);
    for (int shift = 32; shift < 64; shift += 8) {
        std::array<std::uint32_t, 257> count{};
        for (std::uint64_t k : keys) ++count[((k >> shift) & 0xFF) + 1];
        if (count[((keys.empty() ? 0 : keys[0] >> shift) & 0xFF) + 1] == n) continue;  // one digit: no-op
        for (std::size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
        for (std::uint64_t k : keys) scratch[count[(k >> shift) & 0xFF]++] = k;
        keys.swap(scratch);
    }
    order.resize(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(keys[k]);
}

}  // namespace

ParticleSystem::ParticleSystem() : mesh_(std::make_shared<Mesh>()), material_(FilterMode::Bilinear) {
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
    // Room for the most particles the settings can keep alive, made at load: a system that first
    // plays in the middle of a level (a worker dozing off) then emits and draws without asking the
    // heap. Settings changed later grow the lists as they need.
    const std::size_t peak = PeakCount();
    particles_.reserve(peak);
    order_.reserve(peak);
    merged_.reserve(peak);
    sortKeys_.reserve(peak);
    sortScratch_.reserve(peak);
    mesh_->vertices.reserve(4 * peak);
    mesh_->normals.reserve(4 * peak);
    mesh_->uv.reserve(4 * peak);
    mesh_->triangles.reserve(6 * peak);
    // The colour texture at its size, its texels still to come (UpdateColourTexture).
    Texture2D& colours = material_.colours();
    if (colours.width() != 2 || colours.height() != 2) colours.Reinitialize(2, 2);
}

std::size_t ParticleSystem::PeakCount() const {
    const int cap = std::clamp(maxParticles, 0, kParticleLimit);
    const double life = std::isfinite(startLifetime.max) && std::isfinite(startLifetime.min)
                            ? std::max(0.0f, std::max(startLifetime.min, startLifetime.max))
                            : 0.0;
    const double rate = std::isfinite(rateOverTime) ? std::max(0.0f, rateOverTime) : 0.0;
    const double cycle = std::max(std::isfinite(duration) ? double(duration) : 0.0, 0.01);
    double bursts = 0;
    for (const ParticleBurst& b : this->bursts) bursts += std::max(0, b.count);
    // Every cycle's bursts while a particle of the first still lives.
    const double cycles = loop ? std::ceil(life / cycle) + 1 : 1;
    const double peak = std::ceil(rate * life) + 1 + bursts * cycles;
    return std::size_t(std::min(peak, double(cap)));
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
    order_.clear();
}

void ParticleSystem::Emit(int count) {
    EmitNow(count);
}

void ParticleSystem::SetRandomSeed(int seed) {
    randomSeed = seed;
    random_.emplace(seed);
}

Orv::Random::Generator& ParticleSystem::Random() {
    if (!random_) random_.emplace(randomSeed);
    return *random_;
}

void ParticleSystem::Simulate(float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    const Vector3 g = kGravity * (std::isfinite(gravityModifier) ? gravityModifier : 0.0f);

    // Age, retire and move the live particles, keeping their order. merged_ maps the indices of
    // the ordered ones to their new places (or kDead), so that the draw order follows.
    std::size_t kept = 0;
    const std::size_t ordered = order_.size();
    merged_.resize(ordered);
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        const bool alive = p.age < p.lifetime;
        if (i < ordered) merged_[i] = alive ? static_cast<std::uint32_t>(kept) : kDead;
        if (!alive) continue;
        p.position += p.velocity * dt + g * (0.5f * dt * dt);
        p.velocity += g * dt;
        p.rotation += p.angularVelocity * dt;
        particles_[kept++] = p;
    }
    if (kept != particles_.size() && ordered > 0) {
        std::size_t w = 0;
        for (std::uint32_t index : order_)
            if (merged_[index] != kDead) order_[w++] = merged_[index];
        order_.resize(w);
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
        p.colorFraction = draw();
        p.startColor = startColor.Lerp(p.colorFraction);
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

void ParticleSystem::SortForViewer(const EffectViewer& viewer) {
    SortBackToFront(particles_, viewer, order_, sortKeys_, sortScratch_);
}

void ParticleSystem::WriteQuads(Mesh& out, const EffectViewer& viewer,
                                const std::vector<std::uint32_t>& order, const Matrix4& model, bool colourUvs,
                                std::size_t normalsFrom) const {
    const std::size_t n = order.size();
    out.vertices.resize(4 * n);
    out.normals.resize(4 * n);
    out.uv.resize(4 * n);
    // The quad's corners are affine in its centre and its two half-axes, so the viewer's axes are
    // turned into the mesh's space once and each centre by one transform.
    const Matrix4 toSpace = glm::inverse(model);
    const glm::mat3 linear(toSpace);
    const Vector3 offset(toSpace[3]);
    const Vector3 right = linear * viewer.right, up = linear * viewer.up;
    // Every vertex has the same normal: those already holding it are left alone.
    const Vector3 normal = QuadNormal(model, viewer);
    std::fill(out.normals.begin() + long(4 * std::min(normalsFrom, n)), out.normals.end(), normal);
    const float aspect = std::isfinite(particleAspect) ? std::max(0.0f, particleAspect) : 1.0f;
    Vector3* v = out.vertices.data();
    Vector2* uv = out.uv.data();
    for (std::size_t k = 0; k < n; ++k, v += 4, uv += 4) {
        const Particle& p = particles_[order[k]];
        float halfW = p.size * 0.5f, halfH = p.size * aspect * 0.5f;
        if (flutterSpeed != 0) {
            const float tumble = std::cos(glm::radians(p.flutterPhase + flutterSpeed * p.age));
            halfH *= std::max(std::abs(tumble), 0.05f);
        }
        const float r = glm::radians(p.rotation), c = std::cos(r), s = std::sin(r);
        const Vector3 across = (c * right + s * up) * halfW;
        const Vector3 upward = (c * up - s * right) * halfH;
        const Vector3 centre = linear * p.position + offset;
        // Bottom-left, bottom-right, top-right, top-left: counter-clockwise as the viewer sees it.
        v[0] = centre - across - upward;
        v[1] = centre + across - upward;
        v[2] = centre + across + upward;
        v[3] = centre - across + upward;
        if (colourUvs) {
            // Texel centres of the 2x2 colour texture sit at 0.25 and 0.75.
            const Vector2 at(0.25f + 0.5f * Clamp01(p.colorFraction),
                             0.25f + 0.5f * Clamp01(p.NormalizedAge()));
            uv[0] = uv[1] = uv[2] = uv[3] = at;
        } else {
            uv[0] = {0, 0}, uv[1] = {1, 0}, uv[2] = {1, 1}, uv[3] = {0, 1};
        }
    }
}

void ParticleSystem::UpdateColourTexture() {
    auto key = std::make_pair(startColor, colorOverLifetime);
    Texture2D& colours = material_.colours();
    if (colourTexels_ == key && colours.width() == 2 && colours.height() == 2) return;
    if (colours.width() != 2 || colours.height() != 2) colours.Reinitialize(2, 2);
    // x: the colour fraction, y: the normalised age.
    colours.SetPixel32(0, 0, Color32::From(Multiply(startColor.min, colorOverLifetime.start)));
    colours.SetPixel32(1, 0, Color32::From(Multiply(startColor.max, colorOverLifetime.start)));
    colours.SetPixel32(0, 1, Color32::From(Multiply(startColor.min, colorOverLifetime.end)));
    colours.SetPixel32(1, 1, Color32::From(Multiply(startColor.max, colorOverLifetime.end)));
    colours.Apply();
    colourTexels_ = key;
}

void ParticleSystem::BakeMesh(Mesh& out, const Camera* camera) const {
    const EffectViewer viewer = EffectViewer::From(camera);
    std::vector<std::uint32_t> order;
    std::vector<std::uint64_t> keys, scratch;
    SortBackToFront(particles_, viewer, order, keys, scratch);
    WriteQuads(out, viewer, order, Matrix4(1), false, 0);
    out.triangles.clear();
    WriteTriangles(out.triangles, 0, order.size(), false);
    out.MarkChanged();
}

void ParticleSystem::UpdateMesh(const Camera* camera) {
    const bool colourUvs = material_.Prepare(*this, true);
    if (particles_.empty() && mesh_->vertices.empty()) return;
    const EffectViewer viewer = EffectViewer::From(camera);
    SortForViewer(viewer);

    const Matrix4 model = transform()->LocalToWorldMatrix();
    const float det = glm::determinant(glm::mat3(model));
    if (!std::isfinite(det) || std::abs(det) < 1e-12f) {
        // A zero scale shows nothing of what it holds.
        mesh_->vertices.clear();
        mesh_->normals.clear();
        mesh_->uv.clear();
        mesh_->triangles.clear();
        triangleQuads_ = normalQuads_ = 0;
    } else {
        const Vector3 normal = QuadNormal(model, viewer);
        if (!(normal == quadNormal_)) normalQuads_ = 0;
        quadNormal_ = normal;
        WriteQuads(*mesh_, viewer, order_, model, colourUvs,
                   std::min(normalQuads_, mesh_->normals.size() / 4));
        normalQuads_ = order_.size();
        // Quad k's indices depend on k alone (and on the winding a mirrored transform needs), so
        // only the quads beyond those written before are added.
        const bool mirrored = det < 0;
        if (mirrored != triangleMirrored_) triangleQuads_ = 0;
        triangleMirrored_ = mirrored;
        const std::size_t n = order_.size();
        triangleQuads_ = std::min(triangleQuads_, mesh_->triangles.size() / 6);
        mesh_->triangles.resize(6 * std::min(triangleQuads_, n));
        if (n > triangleQuads_) WriteTriangles(mesh_->triangles, triangleQuads_, n, mirrored);
        triangleQuads_ = n;
    }
    if (colourUvs) UpdateColourTexture();
    mesh_->MarkChanged();
}

}  // namespace Engine
