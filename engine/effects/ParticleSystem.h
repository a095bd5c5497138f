// ParticleSystem: short-lived coloured quads thrown out of an emitter (a puff on a tap, a burst
// of confetti on a win), simulated in scaled time once per frame and drawn as camera-facing quads
// in the 3-D pass.
//
//   { "type": "ParticleSystem", "duration": 2, "loop": false, "playOnAwake": true,
//     "startLifetime": [1.5, 2.5], "startSpeed": [3, 6], "startSize": 0.12,
//     "startRotation": [0, 360], "angularVelocity": [-360, 360],
//     "startColor": ["#FFC54D", "#3DBE8B"], "gravityModifier": 0.6, "maxParticles": 200,
//     "rateOverTime": 0, "bursts": [{"time": 0, "count": 80}],
//     "shape": "Cone", "shapeAngle": 30, "shapeRadius": 0.1,
//     "sizeOverLifetime": [[0, 1], [1, 0.3]],
//     "colorOverLifetime": {"start": "#FFFFFF", "end": "#FFFFFF00"},
//     "particleAspect": 0.5, "flutterSpeed": 540, "randomSeed": 7 }
//
// Playing: Play() starts a cycle of `duration` seconds; over it particles are emitted at
// `rateOverTime` per second and each burst emits its count once when the cycle's time reaches the
// burst's time (a burst at time 0 fires in the first step after Play). A looping system starts the
// next cycle at once; a system that does not loop stops emitting at the end of its cycle and stops
// playing when its last particle has died. Stop() ends emission at once: isPlaying() turns false
// and the live particles finish their lives. Clear() removes the live particles and leaves playing
// alone. Emit(n) emits n particles now, whether playing or not. No more than maxParticles live at
// once; emission beyond that is dropped. With playOnAwake the system plays when it is enabled.
//
// Particles live in world space: moving the emitter does not drag the live ones along. Each step of
// dt seconds ages every particle, removes those whose age reached their lifetime, and moves the
// rest exactly along the gravity parabola (position += velocity dt + g dt^2 / 2, velocity += g dt,
// g = (0, -9.81, 0) x gravityModifier), so the path does not depend on the frame rate. New
// particles start at age 0 where the shape puts them.
//
// Shapes: Cone emits within `shapeAngle` degrees (0..90) of the object's local +Y from a disc of
// `shapeRadius` across it; Sphere emits in every direction from within a ball of `shapeRadius`.
// Directions turn with the object, positions follow its full transform; speeds are world units.
//
// A particle's size is its start size times sizeOverLifetime at its normalised age (a curve without
// keys counts as 1); its colour is its start colour times colorOverLifetime at that age. Its quad
// is `size` wide and `size` x particleAspect high, turned by its rotation (degrees) in the view
// plane; with a flutterSpeed (degrees per second) the quad also tumbles about its long axis, as
// paper confetti does.
//
// Random draws come from an Orv::Random generator seeded with randomSeed when the system first
// emits (or at SetRandomSeed), so the same seed gives the same particles in every run. Each
// particle takes, in this order: lifetime, speed, size, rotation, angular velocity, colour fraction,
// flutter phase, then two for its direction and two for its position (each NextDouble()).
//
// Material: as for LineRenderer. Without a material the quads are unlit in their own colours and
// transparent, sorted back to front; an "Unlit" material without a texture multiplies them. Like
// LineRenderer, the component is a MeshRenderer whose mesh is its quads.
//
// Cost: the particles are kept field by field in blocks of eight (all eight x positions, then all
// eight y positions, ...), so that a step or a frame runs down the same field of neighbouring
// particles and the compiler turns those loops into vector code; nothing per particle branches,
// divides or calls the maths library in a steady frame (the sines and cosines of rotations and
// tumbles come from a polynomial good to a float's precision). The dead leave without moving
// every other particle: the survivors on the side of fewer, ahead of the last dead or behind the
// first, move up or down to close the gaps, so none move when the oldest die first (as they do
// when lifetimes are alike). Every buffer a frame needs (the draw order, the depth keys, the mesh
// arrays) is kept between frames, so a steady frame allocates nothing. The draw order is kept
// from frame to frame while nothing moves across another and nothing arrives; otherwise the depth
// keys are radix sorted (linear in the count, leaving out the digits all of them share). The quads
// are written once, straight into the object space the device draws them in, each at its place in
// the drawing order. The colours do not go through a per-frame texture: a
// particle's colour is the bilinear function lerp(startColor, t1) x colorOverLifetime(t2) of its
// colour fraction t1 and its normalised age t2, which a 2x2 texture sampled bilinearly gives
// exactly (to 8-bit rounding); its texels change only when startColor or colorOverLifetime do.
// So changing startColor recolours the live particles too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Math.h"
#include "engine/effects/EffectDrawing.h"
#include "engine/effects/Ranges.h"
#include "engine/reflect/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "libs/Orv.Random/Generator.h"

namespace Engine {

class Camera;

enum class ParticleShape { Cone, Sphere };

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;  // below 0 counts as 0
    static void Describe(Fields<ParticleBurst>& f) {
        f("time", &ParticleBurst::time);
        f("count", &ParticleBurst::count);
    }
    bool operator==(const ParticleBurst&) const = default;
};

struct Particle {
    Vector3 position{0, 0, 0};  // world
    Vector3 velocity{0, 0, 0};  // world units per second
    float age = 0, lifetime = 1;
    float startSize = 1;
    Color startColor;           // startColor at colorFraction
    float rotation = 0;         // degrees in the view plane
    float angularVelocity = 0;  // degrees per second
    float flutterPhase = 0;     // degrees
    float colorFraction = 0;    // where startColor was drawn between its two colours (0..1)
    // The start values shaped by the over-lifetime settings at the particle's age.
    float size = 1;
    Color color;
    float NormalizedAge() const { return lifetime > 0 ? age / lifetime : 1.0f; }
};

class ParticleSystem : public MeshRenderer {
  public:
    // Cycle
    float duration = 5;  // seconds; below 0.01 counts as 0.01
    bool loop = true;
    bool playOnAwake = true;
    // Every new particle
    FloatRange startLifetime{5};
    FloatRange startSpeed{5};
    FloatRange startSize{1};
    FloatRange startRotation{0};
    FloatRange angularVelocity{0};
    ColorRange startColor;
    float gravityModifier = 0;
    int maxParticles = 1000;  // 0 to 100000
    // Emission
    float rateOverTime = 10;  // particles per second
    std::vector<ParticleBurst> bursts;
    // Shape
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25;  // degrees
    float shapeRadius = 0;
    // Over lifetime
    AnimationCurve sizeOverLifetime;
    ColorGradient colorOverLifetime;
    // Drawing
    float particleAspect = 1;  // quad height / width
    float flutterSpeed = 0;    // degrees per second
    int randomSeed = 0;

    ParticleSystem();
    ~ParticleSystem() override;
    static void Describe(Fields<ParticleSystem>& f);

    void Play();
    void Stop();
    void Clear();
    void Emit(int count);
    // Advances the system by `deltaTime` seconds (negative or not finite: 0). Update calls it with
    // the scaled frame time.
    void Simulate(float deltaTime);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || end_ > head_; }
    int particleCount() const { return static_cast<int>(end_ - head_); }
    // The live particles in emission order, gathered into records at the call (for tools and
    // tests; a frame does not need them). The list is refilled by the next call.
    const std::vector<Particle>& particles() const;
    // Seconds into the current cycle.
    float time() const { return time_; }
    // Restarts the random sequence from `seed` (and sets randomSeed).
    void SetRandomSeed(int seed);

    // The quads in world space as seen from `camera` (null: a viewer looking down world -Z): four
    // vertices per particle, back to front, each quad's texture coordinates 0..1.
    void BakeMesh(Mesh& out, const Camera* camera) const;
    // Rebuilds the drawn mesh for `camera`; the frame's Render phase calls this for the main camera.
    void UpdateMesh(const Camera* camera);

    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    static constexpr std::size_t kLanes = 8;
    // Eight particles, each field of them side by side. Lanes that hold no live particle have an
    // endless lifetime and finite values, so that a step runs over whole blocks without counting
    // them as dead or making them slow (no NaN, no denormal).
    struct Block {
        float px[kLanes], py[kLanes], pz[kLanes];  // world
        float vx[kLanes], vy[kLanes], vz[kLanes];  // world units per second
        float age[kLanes], lifetime[kLanes];
        float ageScale[kLanes];  // 1 / lifetime (below 0 for a lifetime of 0: born at the end of life)
        float rotation[kLanes], angularVelocity[kLanes];
        float startSize[kLanes], flutterPhase[kLanes], colorFraction[kLanes];
    };
    static const Block kEmptyBlock;
    // Calls `f` with each field of a block (as a pointer to member).
    template <typename F>
    static void ForEachField(F&& f) {
        f(&Block::px), f(&Block::py), f(&Block::pz), f(&Block::vx), f(&Block::vy), f(&Block::vz);
        f(&Block::age), f(&Block::lifetime), f(&Block::ageScale), f(&Block::rotation);
        f(&Block::angularVelocity), f(&Block::startSize), f(&Block::flutterPhase), f(&Block::colorFraction);
    }

    // How many particles of the cycle are due in the next `dt` seconds (bursts and rate), advancing
    // the cycle's time.
    long long AdvanceCycle(float dt);
    // Ages and moves every particle by `dt` under gravity `g`; returns how many have died (and
    // leaves how many in each block in deadPerBlock_).
    std::size_t Step(float dt, const Vector3& g);
    // Removes the `dead` particles that died in the step, keeping the order of the others; with
    // `remap` the draw order follows them. The survivors on the side of fewer move up or down to
    // close the gaps: none move when the dead are the oldest.
    void Retire(std::size_t dead, bool remap);
    void EmitNow(int count);
    // Room in the blocks for `count` more particles at the end of the live range.
    void MakeRoom(std::size_t count);
    bool DeadAt(std::size_t lane) const;
    void EmptyLane(std::size_t lane);
    void MoveLane(std::size_t from, std::size_t to);
    // Working space of the depth sort, kept for its capacity.
    struct SortSpace {
        std::vector<std::uint64_t> keys, scratch;  // (depth key, index) pairs
        std::vector<std::uint32_t> counts;         // of each digit
    };
    // Puts `order` into drawing order for `viewer`: far to near, equal depths in emission order.
    // `order` holds the particles ordered before, all of them still alive, or nothing; when it
    // holds them all and their order still holds (nothing moved across another), it is kept.
    void SortBackToFront(const EffectViewer& viewer, std::vector<std::uint32_t>& order,
                         SortSpace& space) const;
    // Writes four vertices per particle in `order` into `out`, in the space of a mesh drawn
    // through `model`; `colourUvs` addresses the colour texture instead of the quad's corners. The
    // normals of the first `normalsFrom` quads are taken to be right already. `rank` is working
    // space (each particle's place in `order`).
    void WriteQuads(Mesh& out, const EffectViewer& viewer, const std::vector<std::uint32_t>& order,
                    const Matrix4& model, bool colourUvs, std::size_t normalsFrom,
                    std::vector<std::uint32_t>& rank) const;
    void UpdateColourTexture();
    Orv::Random::Generator& Random();
    // As many particles as the settings can keep alive at once (at most maxParticles).
    std::size_t PeakCount() const;

    // The particles in emission order are lanes [head_, end_) of blocks_ (lane l is lane l % 8 of
    // block l / 8); blocks_ ends with the block of the last one.
    std::vector<Block> blocks_;
    std::size_t head_ = 0, end_ = 0;
    std::vector<std::uint32_t> deadPerBlock_;
    mutable std::vector<Particle> records_;  // what particles() hands out
    // The drawing order as of the last UpdateMesh (indices from the first live particle), less the
    // particles that died since, or nothing once a particle has arrived; the rest are working
    // space kept for their capacity (merged_ maps indices across a step).
    std::vector<std::uint32_t> order_, merged_;
    SortSpace sortSpace_;
    bool playing_ = false, emitting_ = false;
    float time_ = 0;
    double rateCarry_ = 0;
    bool cycleFresh_ = true;  // no step taken yet in this cycle (a burst at time 0 is still due)
    std::optional<Orv::Random::Generator> random_;  // in place: the first emission may come mid-level
    std::shared_ptr<Mesh> mesh_;
    EffectMaterial material_;
    // What the mesh's triangles, its normals and the colour texture were last made for.
    std::size_t triangleQuads_ = 0, normalQuads_ = 0;
    Vector3 quadNormal_{0, 0, 0};
    bool triangleMirrored_ = false;
    std::optional<std::pair<ColorRange, ColorGradient>> colourTexels_;
};

}  // namespace Engine

OH_ENUM_NAMES(Engine::ParticleShape, {"Cone", Engine::ParticleShape::Cone},
              {"Sphere", Engine::ParticleShape::Sphere});
