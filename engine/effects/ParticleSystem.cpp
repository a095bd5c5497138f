#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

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

// `a` where `c` holds, else `b`, by masking bits. Both sides are worked out either way, which
// keeps the compiler from moving the work of one under a branch: the loops below stay vector code.
inline float Select(bool c, float a, float b) {
    const std::int32_t mask = -std::int32_t(c);
    return std::bit_cast<float>((std::bit_cast<std::int32_t>(a) & mask) |
                                (std::bit_cast<std::int32_t>(b) & ~mask));
}

inline float Clamp01Lane(float v) {
    return Select(v > 1, 1.0f, Select(v < 0, 0.0f, v));
}

// The sine and cosine of `degrees` to a float's precision, without a branch or a library call
// (for |degrees| below 3.7e8). The angle is taken to within 45 degrees of a multiple of 90, in
// degrees, where that is exact; two short polynomials do the rest (Cephes' single precision ones).
inline void SinCosDegrees(float degrees, float& sine, float& cosine) {
    constexpr float kRound = 12582912.0f;  // 1.5 x 2^23: adding it rounds to a whole number
    const float shifted = degrees * (1.0f / 90) + kRound;
    const float quarters = shifted - kRound;
    const auto bits = std::bit_cast<std::int32_t>(shifted);  // its low bits are the quarters'
    const float x = (degrees - quarters * 90) * (kPi / 180), z = x * x;
    const float s = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * x + x;
    const float c =
        ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z - 0.5f * z +
        1;
    // Turning by 1, 2 or 3 quarters (mod 4) makes (sin, cos) of (s, c) into (c, -s), (-s, -c), (-c, s).
    const bool swap = (bits & 1) != 0;
    const float sineSign = 1.0f - float(bits & 2), cosineSign = 1.0f - float((bits + 1) & 2);
    sine = Select(swap, c, s) * sineSign;
    cosine = Select(swap, s, c) * cosineSign;
}

// A key whose unsigned order is far to near: the float's bits made to sort as unsigned
// integers, then reversed. NaN sorts last and -0 as 0, so that the order is strict.
inline std::uint32_t DepthKey(float depth) {
    depth = Select(depth == 0, 0.0f, depth);
    const auto bits = std::bit_cast<std::uint32_t>(depth);
    const auto flip = std::uint32_t(std::bit_cast<std::int32_t>(bits) >> 31) | 0x80000000u;
    const std::uint32_t nan = depth != depth ? 0xFFFFFFFFu : 0u;
    return ~(bits ^ flip) | nan;
}

// Sorts `keys` by their upper 32 bits, stably: a radix sort of kBits a digit, the counts of every
// digit made in one read of the keys, a pass left out where all keys share its digit (the depths
// of a cloud of particles usually share their top bits). `scratch` and `counts` are working space.
template <int kBits>
void SortByHighWord(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch,
                    std::vector<std::uint32_t>& counts) {
    constexpr int kPasses = (32 + kBits - 1) / kBits;
    constexpr std::size_t kDigits = std::size_t(1) << kBits;
    constexpr std::uint32_t kMask = kDigits - 1;
    const std::size_t n = keys.size();
    if (n < 2) return;
    counts.assign(kPasses * kDigits, 0);
    for (std::uint64_t k : keys) {
        const auto high = std::uint32_t(k >> 32);
        for (int pass = 0; pass < kPasses; ++pass)
            ++counts[pass * kDigits + ((high >> (kBits * pass)) & kMask)];
    }
    scratch.resize(n);
    for (int pass = 0; pass < kPasses; ++pass) {
        const int shift = 32 + kBits * pass;
        std::uint32_t* count = counts.data() + pass * kDigits;
        if (count[(keys[0] >> shift) & kMask] == n) continue;
        std::uint32_t sum = 0;
        for (std::size_t d = 0; d < kDigits; ++d) sum += std::exchange(count[d], sum);
        for (std::uint64_t k : keys) scratch[count[(k >> shift) & kMask]++] = k;
        keys.swap(scratch);
    }
}

}  // namespace

const ParticleSystem::Block ParticleSystem::kEmptyBlock = [] {
    Block b{};
    std::fill(std::begin(b.lifetime), std::end(b.lifetime), std::numeric_limits<float>::infinity());
    return b;
}();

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
    // Half as much again for the live range to move up the blocks (the oldest dying at its
    // front) before it has to be moved back down.
    blocks_.reserve((peak + peak / 2) / kLanes + 2);
    deadPerBlock_.reserve(blocks_.capacity());
    order_.reserve(peak);
    merged_.reserve(peak);
    sortSpace_.keys.reserve(peak);
    sortSpace_.scratch.reserve(peak);
    sortSpace_.counts.reserve(peak < 4096 ? 4 << 8 : 3 << 13);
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
    blocks_.clear();
    head_ = end_ = 0;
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
    // What the cycle brings in this step is worked out first, so that it is known before the dead
    // leave whether the draw order will outlast the step.
    const long long due = emitting_ ? AdvanceCycle(dt) : 0;
    const std::size_t dead = Step(dt, g);
    const auto cap = std::size_t(std::clamp(maxParticles, 0, kParticleLimit));
    if (due > 0 && std::size_t(particleCount()) - dead < cap) order_.clear();  // newcomers: sorted afresh
    if (dead > 0) Retire(dead, !order_.empty());
    if (due > 0) EmitNow(int(std::min<long long>(due, kParticleLimit)));
    if (playing_ && !emitting_ && end_ == head_) playing_ = false;
}

long long ParticleSystem::AdvanceCycle(float dt) {
    const float cycle = std::max(std::isfinite(duration) ? duration : 0.0f, 0.01f);
    const double rate = std::isfinite(rateOverTime) ? std::max(0.0f, rateOverTime) : 0.0;
    long long due = 0;
    float remaining = dt;
    for (int cycles = 0; cycles < kMaxCyclesPerStep;) {
        const float from = time_, to = std::min(cycle, time_ + remaining);
        for (const ParticleBurst& burst : bursts) {
            const float t = std::max(0.0f, burst.time);
            if ((t > from || (cycleFresh_ && t >= from)) && t <= to) due += std::max(0, burst.count);
        }
        cycleFresh_ = false;
        // The small allowance keeps 60 steps of 1/60 s at 10 per second from emitting only 9.
        rateCarry_ += rate * double(to - from);
        const double now = std::floor(rateCarry_ + 1e-4);
        rateCarry_ -= now;
        due += static_cast<long long>(std::min(now, double(kParticleLimit)));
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
    return due;
}

std::size_t ParticleSystem::Step(float dt, const Vector3& g) {
    // Exactly along the parabola: position += velocity dt + g dt^2 / 2, velocity += g dt.
    const Vector3 fall = g * (0.5f * dt * dt), pull = g * dt;
    deadPerBlock_.resize(blocks_.size());
    std::size_t total = 0;
    for (std::size_t b = head_ / kLanes; b < blocks_.size(); ++b) {
        Block& k = blocks_[b];
        std::int32_t gone[kLanes];
        for (std::size_t j = 0; j < kLanes; ++j) {
            const float age = k.age[j] + dt;
            k.age[j] = age;
            gone[j] = age >= k.lifetime[j];
            k.px[j] += k.vx[j] * dt + fall.x;
            k.py[j] += k.vy[j] * dt + fall.y;
            k.pz[j] += k.vz[j] * dt + fall.z;
            k.vx[j] += pull.x;
            k.vy[j] += pull.y;
            k.vz[j] += pull.z;
            k.rotation[j] += k.angularVelocity[j] * dt;
        }
        std::int32_t dead = 0;
        for (std::int32_t d : gone) dead += d;
        deadPerBlock_[b] = std::uint32_t(dead);
        total += std::size_t(dead);
    }
    return total;
}

bool ParticleSystem::DeadAt(std::size_t lane) const {
    const Block& b = blocks_[lane / kLanes];
    return b.age[lane % kLanes] >= b.lifetime[lane % kLanes];
}

void ParticleSystem::EmptyLane(std::size_t lane) {
    Block& b = blocks_[lane / kLanes];
    ForEachField([&](auto field) { (b.*field)[lane % kLanes] = (kEmptyBlock.*field)[0]; });
}

void ParticleSystem::MoveLane(std::size_t from, std::size_t to) {
    const Block& a = blocks_[from / kLanes];
    Block& b = blocks_[to / kLanes];
    ForEachField([&](auto field) { (b.*field)[to % kLanes] = (a.*field)[from % kLanes]; });
}

void ParticleSystem::Retire(std::size_t dead, bool remap) {
    // The first and the last of the dead, found through the blocks' counts.
    std::size_t firstBlock = head_ / kLanes, lastBlock = blocks_.size() - 1;
    while (deadPerBlock_[firstBlock] == 0) ++firstBlock;
    while (deadPerBlock_[lastBlock] == 0) --lastBlock;
    std::size_t first = firstBlock * kLanes, last = lastBlock * kLanes + kLanes - 1;
    while (!DeadAt(first)) ++first;
    while (!DeadAt(last)) --last;
    // merged_ holds each particle's new lane (or kDead) until the new start is known.
    if (remap) {
        merged_.resize(end_ - head_);
        for (std::size_t i = 0; i < merged_.size(); ++i) merged_[i] = static_cast<std::uint32_t>(head_ + i);
    }
    std::size_t start = head_;
    if (last + 1 - head_ - dead <= end_ - first - dead) {
        // Those ahead of the last dead move up, the last first.
        std::size_t to = last + 1;
        for (std::size_t from = last + 1; from-- > head_;) {
            const bool gone = DeadAt(from);
            if (remap) merged_[from - head_] = gone ? kDead : static_cast<std::uint32_t>(to - 1);
            if (gone) continue;
            if (--to != from) MoveLane(from, to);
        }
        for (std::size_t lane = head_; lane < to; ++lane) EmptyLane(lane);
        start = to;
    } else {
        // Those behind the first dead move down, the first first.
        std::size_t to = first;
        for (std::size_t from = first; from < end_; ++from) {
            const bool gone = DeadAt(from);
            if (remap) merged_[from - head_] = gone ? kDead : static_cast<std::uint32_t>(to);
            if (gone) continue;
            if (from != to) MoveLane(from, to);
            ++to;
        }
        for (std::size_t lane = to; lane < end_; ++lane) EmptyLane(lane);
        end_ = to;
    }
    if (remap) {
        std::size_t w = 0;
        for (std::uint32_t index : order_)
            if (merged_[index] != kDead) order_[w++] = static_cast<std::uint32_t>(merged_[index] - start);
        order_.resize(w);
    }
    head_ = start;
    if (head_ == end_) {
        blocks_.clear();
        head_ = end_ = 0;
    } else {
        blocks_.resize((end_ + kLanes - 1) / kLanes);
    }
}

void ParticleSystem::MakeRoom(std::size_t count) {
    const std::size_t needed = (end_ + count + kLanes - 1) / kLanes, spare = head_ / kLanes;
    if (needed > blocks_.capacity() && spare > 0) {
        // The blocks before the first live particle are moved out rather than the list grown.
        blocks_.erase(blocks_.begin(), blocks_.begin() + long(spare));
        head_ -= spare * kLanes;
        end_ -= spare * kLanes;
    }
    blocks_.resize((end_ + count + kLanes - 1) / kLanes, kEmptyBlock);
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
    MakeRoom(std::size_t(count));
    order_.clear();  // the newcomers have no place in it yet

    for (int i = 0; i < count; ++i) {
        const float lifetime = std::max(0.0f, startLifetime.Lerp(draw()));
        const float speed = startSpeed.Lerp(draw());
        const float size = std::max(0.0f, startSize.Lerp(draw()));
        const float spin = startRotation.Lerp(draw());
        const float turn = angularVelocity.Lerp(draw());
        const float fraction = draw();
        const float phase = 360 * draw();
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
        const Vector3 position(model * Vector4(offset, 1));
        const Vector3 velocity = rotation * dir * speed;

        const std::size_t lane = end_++;
        Block& b = blocks_[lane / kLanes];
        const std::size_t j = lane % kLanes;
        b.px[j] = position.x, b.py[j] = position.y, b.pz[j] = position.z;
        b.vx[j] = velocity.x, b.vy[j] = velocity.y, b.vz[j] = velocity.z;
        b.age[j] = 0;
        b.lifetime[j] = lifetime;
        b.ageScale[j] = lifetime > 0 ? 1 / lifetime : -1.0f;
        b.rotation[j] = spin;
        b.angularVelocity[j] = turn;
        b.startSize[j] = size;
        b.flutterPhase[j] = phase;
        b.colorFraction[j] = fraction;
    }
}

const std::vector<Particle>& ParticleSystem::particles() const {
    records_.resize(end_ - head_);
    const bool curve = !sizeOverLifetime.empty();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Block& b = blocks_[(head_ + i) / kLanes];
        const std::size_t j = (head_ + i) % kLanes;
        Particle& p = records_[i];
        p.position = {b.px[j], b.py[j], b.pz[j]};
        p.velocity = {b.vx[j], b.vy[j], b.vz[j]};
        p.age = b.age[j];
        p.lifetime = b.lifetime[j];
        p.startSize = b.startSize[j];
        p.rotation = b.rotation[j];
        p.angularVelocity = b.angularVelocity[j];
        p.flutterPhase = b.flutterPhase[j];
        p.colorFraction = b.colorFraction[j];
        p.startColor = startColor.Lerp(p.colorFraction);
        const float t = Clamp01(p.NormalizedAge());
        p.size = p.startSize * (curve ? sizeOverLifetime.Evaluate(t) : 1.0f);
        p.color = Multiply(p.startColor, colorOverLifetime.Evaluate(t));
    }
    return records_;
}

void ParticleSystem::SortBackToFront(const EffectViewer& viewer, std::vector<std::uint32_t>& order,
                                     SortSpace& space) const {
    // (depth key, index) pairs: sorted by the key alone, stably, equal depths keep emission order.
    const std::size_t n = end_ - head_;
    std::vector<std::uint64_t>& keys = space.keys;
    keys.resize(n);
    const Vector3 eye = viewer.position, f = viewer.forward;
    for (std::size_t b = head_ / kLanes; b < blocks_.size(); ++b) {
        const Block& k = blocks_[b];
        std::uint32_t depth[kLanes];
        for (std::size_t j = 0; j < kLanes; ++j)
            depth[j] = DepthKey((k.px[j] - eye.x) * f.x + (k.py[j] - eye.y) * f.y + (k.pz[j] - eye.z) * f.z);
        const std::size_t first = b * kLanes;
        if (first >= head_ && first + kLanes <= end_) {
            const std::uint64_t index = first - head_;
            std::uint64_t* out = keys.data() + index;
            for (std::size_t j = 0; j < kLanes; ++j) out[j] = std::uint64_t(depth[j]) << 32 | (index + j);
        } else {
            for (std::size_t lane = std::max(first, head_); lane < std::min(first + kLanes, end_); ++lane)
                keys[lane - head_] = std::uint64_t(depth[lane - first]) << 32 | std::uint64_t(lane - head_);
        }
    }
    if (order.size() == n) {
        bool holds = n == 0 || order[0] < n;
        for (std::size_t k = 1; k < n && holds; ++k)
            holds = order[k] < n && keys[order[k - 1]] < keys[order[k]];
        if (holds) return;
    }
    // Wider digits (fewer passes) pay once their counts are small beside the keys.
    if (n < 4096)
        SortByHighWord<8>(keys, space.scratch, space.counts);
    else
        SortByHighWord<13>(keys, space.scratch, space.counts);
    order.resize(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(keys[k]);
}

void ParticleSystem::WriteQuads(Mesh& out, const EffectViewer& viewer,
                                const std::vector<std::uint32_t>& order, const Matrix4& model, bool colourUvs,
                                std::size_t normalsFrom, std::vector<std::uint32_t>& rank) const {
    const std::size_t n = order.size();
    out.vertices.resize(4 * n);
    out.normals.resize(4 * n);
    out.uv.resize(4 * n);
    // The quads are worked out block by block in emission order, each written at its place in the
    // drawing order.
    rank.resize(n);
    for (std::size_t k = 0; k < n; ++k) rank[order[k]] = static_cast<std::uint32_t>(k);
    Vector3* v = out.vertices.data();
    Vector2* uv = out.uv.data();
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
    const bool flutter = flutterSpeed != 0;

    // The size curve's segments of non-zero length, each with what its cubic needs; a curve of
    // more keys than room here is evaluated particle by particle.
    struct Segment {
        float from, to, scale, span, fromValue, toValue, outSlope, inSlope;
    };
    constexpr std::size_t kMaxSegments = 15;
    std::array<Segment, kMaxSegments> segments{};
    std::size_t segmentCount = 0;
    const std::vector<Keyframe>& keys = sizeOverLifetime.keys();
    const bool curve = !keys.empty(), fewKeys = keys.size() <= kMaxSegments + 1;
    if (curve && fewKeys) {
        for (std::size_t s = 0; s + 1 < keys.size(); ++s) {
            const Keyframe &k0 = keys[s], &k1 = keys[s + 1];
            const float span = k1.time - k0.time;
            if (span > 0)
                segments[segmentCount++] = {k0.time,  k1.time,  1 / span,      span,
                                            k0.value, k1.value, k0.outTangent, k1.inTangent};
        }
    }
    const Keyframe firstKey = curve ? keys.front() : Keyframe{}, lastKey = curve ? keys.back() : Keyframe{};

    for (std::size_t b = head_ / kLanes; b < blocks_.size(); ++b) {
        const Block& k = blocks_[b];
        float t[kLanes], size[kLanes];
        for (std::size_t j = 0; j < kLanes; ++j)
            t[j] = Clamp01Lane(Select(k.ageScale[j] >= 0, k.age[j] * k.ageScale[j], 1.0f));
        if (!curve) {
            for (std::size_t j = 0; j < kLanes; ++j) size[j] = k.startSize[j];
        } else if (fewKeys) {
            // As AnimationCurve::Evaluate: the first value up to the first key, the last from the
            // last key, the cubic of the segment in between.
            float shape[kLanes];
            for (std::size_t j = 0; j < kLanes; ++j)
                shape[j] =
                    Select((t[j] > firstKey.time) & (t[j] >= lastKey.time), lastKey.value, firstKey.value);
            for (std::size_t s = 0; s < segmentCount; ++s) {
                const Segment g = segments[s];
                for (std::size_t j = 0; j < kLanes; ++j) {
                    const float x = (t[j] - g.from) * g.scale, x2 = x * x, x3 = x2 * x;
                    const float h00 = 2 * x3 - 3 * x2 + 1, h10 = x3 - 2 * x2 + x;
                    const float h01 = -2 * x3 + 3 * x2, h11 = x3 - x2;
                    const float value = h00 * g.fromValue + h10 * g.span * g.outSlope + h01 * g.toValue +
                                        h11 * g.span * g.inSlope;
                    shape[j] =
                        Select((t[j] > firstKey.time) & (t[j] >= g.from) & (t[j] < g.to), value, shape[j]);
                }
            }
            for (std::size_t j = 0; j < kLanes; ++j) size[j] = k.startSize[j] * shape[j];
        } else {
            for (std::size_t j = 0; j < kLanes; ++j)
                size[j] = k.startSize[j] * sizeOverLifetime.Evaluate(t[j]);
        }

        // Fluttering paper shows its edge as it tumbles about its long axis, down to a sliver.
        float lean[kLanes];
        if (flutter) {
            for (std::size_t j = 0; j < kLanes; ++j) {
                float unused = 0, tumble = 0;
                SinCosDegrees(k.flutterPhase[j] + flutterSpeed * k.age[j], unused, tumble);
                lean[j] = Select(std::abs(tumble) < 0.05f, 0.05f, std::abs(tumble));
            }
        } else {
            std::fill(std::begin(lean), std::end(lean), 1.0f);
        }
        // The corners, bottom-left, bottom-right, top-right, top-left (counter-clockwise as the
        // viewer sees them): the centre less or plus the two half-axes.
        float x0[kLanes], y0[kLanes], z0[kLanes], x1[kLanes], y1[kLanes], z1[kLanes];
        float x2[kLanes], y2[kLanes], z2[kLanes], x3[kLanes], y3[kLanes], z3[kLanes];
        float su[kLanes], sv[kLanes];
        for (std::size_t j = 0; j < kLanes; ++j) {
            const float halfW = size[j] * 0.5f, halfH = size[j] * aspect * 0.5f * lean[j];
            float s = 0, c = 0;
            SinCosDegrees(k.rotation[j], s, c);
            const float ax = (c * right.x + s * up.x) * halfW, ay = (c * right.y + s * up.y) * halfW,
                        az = (c * right.z + s * up.z) * halfW;
            const float ux = (c * up.x - s * right.x) * halfH, uy = (c * up.y - s * right.y) * halfH,
                        uz = (c * up.z - s * right.z) * halfH;
            const float cx =
                linear[0][0] * k.px[j] + linear[1][0] * k.py[j] + linear[2][0] * k.pz[j] + offset.x;
            const float cy =
                linear[0][1] * k.px[j] + linear[1][1] * k.py[j] + linear[2][1] * k.pz[j] + offset.y;
            const float cz =
                linear[0][2] * k.px[j] + linear[1][2] * k.py[j] + linear[2][2] * k.pz[j] + offset.z;
            x0[j] = cx - ax - ux, y0[j] = cy - ay - uy, z0[j] = cz - az - uz;
            x1[j] = cx + ax - ux, y1[j] = cy + ay - uy, z1[j] = cz + az - uz;
            x2[j] = cx + ax + ux, y2[j] = cy + ay + uy, z2[j] = cz + az + uz;
            x3[j] = cx - ax + ux, y3[j] = cy - ay + uy, z3[j] = cz - az + uz;
            // Texel centres of the 2x2 colour texture sit at 0.25 and 0.75.
            su[j] = 0.25f + 0.5f * Clamp01Lane(k.colorFraction[j]);
            sv[j] = 0.25f + 0.5f * t[j];
        }
        const std::size_t first = b * kLanes;
        for (std::size_t lane = std::max(first, head_); lane < std::min(first + kLanes, end_); ++lane) {
            const std::size_t j = lane - first, at = 4 * std::size_t(rank[lane - head_]);
            v[at] = {x0[j], y0[j], z0[j]};
            v[at + 1] = {x1[j], y1[j], z1[j]};
            v[at + 2] = {x2[j], y2[j], z2[j]};
            v[at + 3] = {x3[j], y3[j], z3[j]};
            if (colourUvs) {
                uv[at] = uv[at + 1] = uv[at + 2] = uv[at + 3] = Vector2(su[j], sv[j]);
            } else {
                uv[at] = {0, 0}, uv[at + 1] = {1, 0}, uv[at + 2] = {1, 1}, uv[at + 3] = {0, 1};
            }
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
    std::vector<std::uint32_t> order, rank;
    SortSpace space;
    SortBackToFront(viewer, order, space);
    WriteQuads(out, viewer, order, Matrix4(1), false, 0, rank);
    out.triangles.clear();
    WriteTriangles(out.triangles, 0, order.size(), false);
    out.MarkChanged();
}

void ParticleSystem::UpdateMesh(const Camera* camera) {
    const bool colourUvs = material_.Prepare(*this, true);
    if (end_ == head_ && mesh_->vertices.empty()) return;
    const EffectViewer viewer = EffectViewer::From(camera);
    SortBackToFront(viewer, order_, sortSpace_);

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
                   std::min(normalQuads_, mesh_->normals.size() / 4), merged_);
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
