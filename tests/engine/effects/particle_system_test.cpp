// ParticleSystem: emission, lifetimes, motion, over-lifetime shaping, play state and the quads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/effects/EffectsWorld.h"

using namespace Engine;

namespace {

// Drives one ParticleSystem at a time through an EffectsWorld and reads back its counts,
// particles, play state and baked quads. A test sets the fields, then either advances the whole
// world with Frames, calls Simulate for the simulation alone, or calls Emit for particles that
// exist at once, before any frame. System() switches the steady rate off and sets a 10 s life,
// longer than the runs that only count, so a count there equals what was emitted. Loops over cases
// destroy their object and run a zero-length frame before the next case, so that systems do not
// pile up.
struct ParticleTest : ::testing::Test {
    EffectsWorld world;

    // A playing system with no emission of its own, so that each test adds what it measures.
    ParticleSystem* System(const std::string& name = "Particles") {
        auto* ps = world.Object(name)->AddComponent<ParticleSystem>();
        ps->rateOverTime = 0;
        ps->startLifetime = 10;
        return ps;
    }
};

}  // namespace

// The expected count is the burst clamped to the range from zero to the cap: 30 stays 30 under
// 1000, becomes 10 under 10, and a negative count or a negative cap gives 0. The five further
// frames add 0.5 s, in which no particle dies, so a second firing would show as a higher count.
TEST_F(ParticleTest, BurstAtTimeZeroFiresInTheFirstFrameOnce) {
    struct Case {
        int count, maxParticles, expected;
    };
    for (Case c : {Case{30, 1000, 30}, Case{30, 10, 10}, Case{0, 100, 0}, Case{-5, 100, 0}, Case{5, -1, 0}}) {
        auto* ps = System();
        ps->bursts = {{0, c.count}};
        ps->maxParticles = c.maxParticles;
        world.Frames(1, 0.1f);
        EXPECT_EQ(ps->particleCount(), c.expected) << c.count << " of at most " << c.maxParticles;
        world.Frames(5, 0.1f);
        EXPECT_EQ(ps->particleCount(), c.expected) << "and never again in the cycle";
        Destroy(ps->gameObject());
        world.Frames(1, 0);
    }
}

TEST_F(ParticleTest, LaterBurstsFireWhenTheCycleReachesThem) {
    auto* ps = System();
    // The bursts are listed out of time order on purpose: the 0.25 s one must fire although a
    // later one stands before it. A burst counts as due in the frame whose end reaches its time,
    // so five frames of 0.1 s already include the one at 0.5 s.
    ps->bursts = {{0.5f, 4}, {0.25f, 2}};
    world.Frames(2, 0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    world.Frames(1, 0.1f);  // 0.3 s
    EXPECT_EQ(ps->particleCount(), 2);
    world.Frames(2, 0.1f);  // 0.5 s
    EXPECT_EQ(ps->particleCount(), 6);
}

TEST_F(ParticleTest, RateOverTimeEmitsItsCountOverKnownFrames) {
    struct Case {
        float rate;
        int frames;
        float dt;
        int expected;
    };
    for (Case c : {Case{10, 60, 1 / 60.0f, 10}, Case{30, 30, 1 / 60.0f, 15}, Case{7, 10, 0.1f, 7},
                   Case{100, 3, 0.5f, 150}, Case{2.5f, 40, 0.05f, 5}, Case{-10, 60, 1 / 60.0f, 0}}) {
        auto* ps = System();
        ps->rateOverTime = c.rate;
        world.Frames(c.frames, c.dt);
        EXPECT_EQ(ps->particleCount(), c.expected) << c.rate << "/s for " << c.frames << " x " << c.dt;
        Destroy(ps->gameObject());
        world.Frames(1, 0);
    }
}

TEST_F(ParticleTest, ParticlesDieWhenTheirLifetimeIsOver) {
    auto* ps = System();
    // The cycle ends at 0.5 s but the particles live for 1 s, so there is a stretch with no
    // emission and live particles. Ages are checked at 0.9 and 1.1 rather than at 1.0, where the
    // rounding of summed steps would decide the result.
    ps->startLifetime = 1;
    ps->bursts = {{0, 5}};
    ps->loop = false;
    ps->duration = 0.5f;
    world.Frames(1, 0.1f);  // emitted at age 0
    world.Frames(9, 0.1f);  // age 0.9
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_TRUE(ps->isPlaying()) << "a finished cycle still plays while particles live";
    world.Frames(2, 0.1f);  // age 1.1
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying()) << "a one-shot system ends with its last particle";
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, LifetimesAreDrawnWithinTheirRange) {
    auto* ps = System();
    ps->startLifetime = {0.5f, 1.5f};
    ps->Emit(200);
    // Both start outside the range, so the first particle replaces each of them. With 200 even
    // draws, the chance that none lands in the lowest tenth is 0.9 to the power 200, less than one
    // in a billion, which is why the bounds of 0.6 and 1.4 hold.
    float lo = 10, hi = 0;
    for (const Particle& p : ps->particles()) {
        lo = std::min(lo, p.lifetime);
        hi = std::max(hi, p.lifetime);
    }
    EXPECT_GE(lo, 0.5f);
    EXPECT_LE(hi, 1.5f);
    EXPECT_LT(lo, 0.6f) << "the range is used, not one end of it";
    EXPECT_GT(hi, 1.4f);
}

TEST_F(ParticleTest, GravityPullsDownByHalfGTSquaredWhateverTheFrameRate) {
    struct Case {
        int frames;
        float dt;
    };
    // Each case covers exactly one second. A modifier of 2 gives 19.62 units per second squared,
    // so the fall is 9.81 and the height ends at -4.81. A step that first updates the velocity and
    // then moves by it would fall 4.905 + 9.81 = 14.715 in the two-frame case, so the position
    // needs the half a t squared term in every step.
    for (Case c : {Case{60, 1 / 60.0f}, Case{10, 0.1f}, Case{2, 0.5f}}) {
        auto* ps = System();
        ps->gameObject()->transform()->localPosition = {0, 5, 0};
        ps->startSpeed = 0;
        ps->gravityModifier = 2;
        ps->Emit(1);
        world.Frames(c.frames, c.dt);
        ASSERT_EQ(ps->particleCount(), 1);
        EXPECT_NEAR(ps->particles()[0].position.y, 5 - 0.5f * 9.81f * 2 * 1 * 1, 1e-3f) << c.dt;
        EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f * 2, 1e-3f);
        Destroy(ps->gameObject());
        world.Frames(1, 0);
    }
}

TEST_F(ParticleTest, SpeedCarriesParticlesAlongTheirDirection) {
    auto* ps = System();
    ps->shapeAngle = 0;  // straight along local +Y
    ps->startSpeed = 3;
    ps->gameObject()->transform()->localRotation = EulerDegrees({0, 0, 90});  // local +Y is world -X
    ps->Emit(1);
    // Four steps of 0.25 s make one second, so a speed of 3 gives 3 units. That y stays at 0 also
    // pins the default of no gravity: a modifier of 1 would have pulled the particle down by about
    // 4.9.
    world.Frames(4, 0.25f);
    const Particle& p = ps->particles().at(0);
    EXPECT_NEAR(p.position.x, -3, 1e-4f);
    EXPECT_NEAR(p.position.y, 0, 1e-4f);
}

TEST_F(ParticleTest, ShapesAimTheirParticles) {
    auto* cone = System("Cone");
    cone->shape = ParticleShape::Cone;
    cone->shapeAngle = 30;
    cone->startSpeed = 2;
    cone->Emit(300);
    float widest = 0;
    for (const Particle& p : cone->particles()) {
        // The y of the unit velocity is the cosine of its angle to the cone's axis. Rounding can
        // push it just past 1, where acos gives NaN, and std::max(widest, NaN) would keep the old
        // value and hide it; hence the clamp.
        float angle = glm::degrees(std::acos(std::clamp(glm::normalize(p.velocity).y, -1.0f, 1.0f)));
        widest = std::max(widest, angle);
        EXPECT_NEAR(glm::length(p.velocity), 2, 1e-4f);
    }
    EXPECT_LE(widest, 30.01f);
    EXPECT_GT(widest, 25) << "the cone is filled to its edge";

    auto* sphere = System("Sphere");
    sphere->shape = ParticleShape::Sphere;
    sphere->shapeRadius = 0.5f;
    sphere->Emit(300);
    int below = 0;
    for (const Particle& p : sphere->particles()) {
        // The comparison adds 1 for each particle heading down. An even sphere sends about 150 of
        // 300 that way with a spread of roughly 9, so limits of 100 and 200 are wide, while a
        // shape that only throws upwards would count 0. No frame has run, so the positions are
        // still those of emission.
        below += p.velocity.y < 0;
        EXPECT_LE(glm::length(p.position), 0.5f + 1e-4f);
    }
    EXPECT_GT(below, 100) << "a sphere throws downwards too";
    EXPECT_LT(below, 200);
}

TEST_F(ParticleTest, ColourAndSizeFollowTheLifetimeSettingsAtMidLife) {
    auto* ps = System();
    ps->startLifetime = 1;
    ps->startColor = Color{1, 0.5f, 1, 1};
    ps->colorOverLifetime = {Color{1, 0, 0, 1}, Color{0, 0, 1, 0}};
    ps->startSize = 0.4f;
    ps->sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
    // Emit must fill in the shaped colour at once, since it is read before any frame. After 0.5 s
    // of a 1 s life the gradient stands at (0.5, 0, 0.5, 0.5); times the start colour (1, 0.5, 1,
    // 1) it stays the same, and the size is 0.4 times 0.5.
    ps->Emit(1);
    EXPECT_EQ(ps->particles()[0].color, (Color{1, 0, 0, 1})) << "the start colour times the gradient's start";
    world.Frames(5, 0.1f);
    const Particle& p = ps->particles().at(0);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.g, 0, 1e-4f);
    EXPECT_NEAR(p.color.b, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(p.size, 0.2f, 1e-4f);
}

TEST_F(ParticleTest, StartColoursLieBetweenTheTwoColours) {
    auto* ps = System();
    ps->startColor = ColorRange(Color{1, 0, 0, 1}, Color{0, 0, 1, 1});
    ps->Emit(50);
    for (const Particle& p : ps->particles()) {
        // One fraction f must blend all channels together: between red and blue, r is 1 - f and b
        // is f, so they add up to 1. Drawing each channel by itself would break the sum. Green is
        // 0 at both ends and must stay exactly 0.
        EXPECT_NEAR(p.startColor.r + p.startColor.b, 1, 1e-4f);
        EXPECT_EQ(p.startColor.g, 0);
    }
}

TEST_F(ParticleTest, StopLetsParticlesFinishWhileClearRemovesThem) {
    auto* stopped = System("Stopped");
    auto* cleared = System("Cleared");
    for (auto* ps : {stopped, cleared}) {
        ps->rateOverTime = 10;
        // A life of 0.55 s lies between two frame times, so no death depends on rounding. At 10
        // per second and 0.1 s per frame, each frame emits one particle.
        ps->startLifetime = 0.55f;
    }
    world.Frames(5, 0.1f);  // ages 0.4, 0.3, 0.2, 0.1, 0
    ASSERT_EQ(stopped->particleCount(), 5);
    ASSERT_EQ(cleared->particleCount(), 5);

    stopped->Stop();
    cleared->Clear();
    // Stop ends the playing state at once, even with five particles alive. That differs from a
    // one-shot system whose cycle has run out, which still reports playing until its last particle
    // dies. Code that waits for the particles after a Stop needs IsAlive, not isPlaying.
    EXPECT_FALSE(stopped->isPlaying());
    EXPECT_FALSE(stopped->isEmitting());
    EXPECT_EQ(stopped->particleCount(), 5) << "Stop keeps the live particles";
    EXPECT_TRUE(cleared->isPlaying()) << "Clear does not stop";
    EXPECT_EQ(cleared->particleCount(), 0);

    // The stopped system's ages become 0.7, 0.6, 0.5, 0.4 and 0.3, so two are past 0.55 and three
    // remain. The simulation must therefore go on ageing particles after Stop. The cleared system
    // gains one particle per frame, which also makes three.
    world.Frames(3, 0.1f);
    EXPECT_EQ(stopped->particleCount(), 3) << "no new ones; the two oldest have died";
    EXPECT_EQ(cleared->particleCount(), 3) << "emission goes on after a clear";
    world.Frames(10, 0.1f);
    EXPECT_EQ(stopped->particleCount(), 0);
    EXPECT_FALSE(stopped->IsAlive());
}

TEST_F(ParticleTest, MaxParticlesCapsEveryKindOfEmission) {
    auto* ps = System();
    ps->maxParticles = 50;
    // This rate wants 100 particles per frame, so the cap of 50 is already met in the first one.
    // The Emit that follows must respect the same cap when the system is full.
    ps->rateOverTime = 1000;
    world.Frames(10, 0.1f);
    EXPECT_EQ(ps->particleCount(), 50);
    ps->Emit(100);
    EXPECT_EQ(ps->particleCount(), 50);
    ps->Clear();
    ps->Emit(-3);
    EXPECT_EQ(ps->particleCount(), 0) << "a negative count emits nothing";
    // Both the cap and the request are about a billion, so only the engine's own limit stands
    // between this call and an enormous allocation. Raising that limit means changing the number
    // expected below.
    ps->maxParticles = 1 << 30;
    ps->rateOverTime = 0;
    ps->Emit(1 << 30);
    EXPECT_EQ(ps->particleCount(), 100000) << "an absurd cap is held to the engine's limit";
}

TEST_F(ParticleTest, LoopingRepeatsTheCycleAndAOneShotDoesNot) {
    auto* looping = System("Looping");
    auto* once = System("Once");
    for (auto* ps : {looping, once}) {
        ps->duration = 1;
        ps->bursts = {{0, 5}};
    }
    once->loop = false;
    // This is 2.5 s of one-second cycles. The looping system fires its burst in three of them, and
    // with a 10 s life none of the 15 has died. The one-shot system's live particles explain why
    // it is still playing though no longer emitting.
    world.Frames(25, 0.1f);
    EXPECT_EQ(looping->particleCount(), 15) << "cycles starting at 0, 1 and 2 s";
    EXPECT_EQ(once->particleCount(), 5);
    EXPECT_FALSE(once->isEmitting());
    EXPECT_TRUE(once->isPlaying());
    EXPECT_TRUE(looping->isEmitting());
}

TEST_F(ParticleTest, PlayOnAwakeDecidesWhetherTheSystemStartsByItself) {
    auto* idle = world.Object("Idle");
    // The object is inactive while the component is added, so the flag can be cleared before the
    // system wakes. On an active object it would come too late: as the last lines of this test
    // show, such a system is already playing when AddComponent returns.
    idle->SetActive(false);
    auto* ps = idle->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    idle->SetActive(true);
    world.Frames(10, 0.1f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    world.Frames(10, 0.1f);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 10) << "the default rate of 10 per second";

    auto* eager = world.Object("Eager")->AddComponent<ParticleSystem>();
    EXPECT_TRUE(eager->isPlaying());
}

TEST_F(ParticleTest, SimulationUsesScaledTime) {
    auto* ps = System();
    ps->rateOverTime = 10;
    Time::SetTimeScale(0.5f);
    world.Frames(10, 0.1f);
    // The time scale is set through a static call and is not part of this world, so it is put back
    // before the checks. Ten frames of 0.1 s at half speed are 0.5 s of simulation, giving 5
    // particles at 10 per second.
    Time::SetTimeScale(1);
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
}

TEST_F(ParticleTest, BadTimeStepsChangeNothing) {
    auto* ps = System();
    ps->rateOverTime = 10;
    ps->Emit(1);
    Vector3 before = ps->particles()[0].position;
    // Simulate gets the step directly, without the world's clock in between. NaN fails every
    // ordered comparison, so a check such as dt <= 0 lets it through, and infinity at this rate
    // would ask for endless particles. The step must be refused before it touches the clock, the
    // positions or the emission.
    for (float bad : {-1.0f, NAN, INFINITY}) ps->Simulate(bad);
    EXPECT_EQ(ps->particleCount(), 1);
    EXPECT_EQ(ps->particles()[0].position, before);
    EXPECT_EQ(ps->time(), 0);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
    // The lambda returns a copy of the particle list, so the three results can be compared after
    // all the systems exist. The seed is set after the component was created, so it has to take
    // effect at the first emission and not at creation.
    auto emitWith = [&](int seed) {
        auto* ps = System();
        ps->shape = ParticleShape::Sphere;
        ps->startSpeed = {1, 4};
        ps->randomSeed = seed;
        ps->Emit(20);
        return ps->particles();
    };
    auto a = emitWith(7), b = emitWith(7), c = emitWith(8);
    ASSERT_EQ(a.size(), 20u);
    bool differs = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].velocity, b[i].velocity);
        // One differing velocity is enough to tell the seeds apart, whereas equal seeds must agree
        // to the last bit for each particle.
        differs = differs || a[i].velocity != c[i].velocity;
    }
    EXPECT_TRUE(differs);
}

TEST_F(ParticleTest, QuadsFaceTheViewerBackToFrontWithTheirSizeAndAspect) {
    auto* cam = world.MakeCamera({0, 0, 10}, {0, 0, 0}, false);
    auto* ps = System();
    ps->startSpeed = 0;
    ps->startSize = 0.5f;
    ps->particleAspect = 0.5f;
    ps->Emit(1);
    // Moving the object must not move the particle emitted before: that one stays at z 0, the new
    // one starts at z -3, and from z 10 they are 10 and 13 away. The second emitted must therefore
    // be written first.
    ps->gameObject()->transform()->localPosition = {0, 0, -3};
    ps->Emit(1);  // further from the camera
    Mesh m;
    ps->BakeMesh(m, cam);
    ASSERT_EQ(m.vertices.size(), 8u);
    ASSERT_EQ(m.triangles.size(), 12u);
    // BakeMesh gives world positions here: the object itself is at z -3, yet the near quad reads
    // 0. This differs from mesh(), whose vertices are in the object's space.
    EXPECT_NEAR(m.vertices[0].z, -3, 1e-4f) << "the far quad comes first";
    EXPECT_NEAR(m.vertices[4].z, 0, 1e-4f);
    // A quad's corners run round its edge: 0 to 1 is the width, equal to the size, and 1 to 2 is
    // the height, the size times the aspect, so 0.5 and 0.25.
    EXPECT_NEAR(glm::distance(m.vertices[4], m.vertices[5]), 0.5f, 1e-4f) << "width";
    EXPECT_NEAR(glm::distance(m.vertices[5], m.vertices[6]), 0.25f, 1e-4f) << "height";
    for (std::size_t t = 0; t < 4; ++t) EXPECT_GT(TriangleNormal(m, t).z, 0) << "faces the camera";
}

TEST_F(ParticleTest, RotationTurnsTheQuadInTheViewPlane) {
    auto* cam = world.MakeCamera();
    auto* ps = System();
    ps->startSpeed = 0;
    ps->startRotation = 90;
    ps->particleAspect = 0.5f;
    ps->Emit(1);
    Mesh m;
    ps->BakeMesh(m, cam);
    // Unrotated, the edge from corner 0 to corner 1 points along +X with the default size of 1. A
    // positive angle turns it counter-clockwise as the viewer sees it, so 90 degrees brings it to
    // +Y.
    Vector3 along = m.vertices[1] - m.vertices[0];
    EXPECT_NEAR(along.x, 0, 1e-4f);
    EXPECT_NEAR(along.y, 1, 1e-4f) << "the long side stands upright";
}

TEST_F(ParticleTest, QuadsTurnByTheirRotationWhateverItsQuarterAndTurns) {
    // The rotation's sine and cosine are worked out in quarters of a turn: every quarter, both
    // signs and whole extra turns must give the quad the turn the angle says.
    auto* cam = world.MakeCamera();
    // The large angles check the reduction to one turn: 1000 is the same as 280, -1000 the same as
    // 80, and 123456 the same as 336 after 342 whole turns. At 200 degrees the edges should be
    // about (-0.940, -0.342) and (0.171, -0.470).
    for (float degrees : {0.0f, 30.0f, 45.0f, 89.0f, 90.0f, 135.0f, 180.0f, 200.0f, 270.0f, 315.0f, -30.0f,
                          -135.0f, -260.0f, 405.0f, 1000.0f, -1000.0f, 123456.0f}) {
        auto* ps = System();
        ps->startSpeed = 0;
        ps->startRotation = degrees;
        ps->particleAspect = 0.5f;
        ps->Emit(1);
        Mesh m;
        ps->BakeMesh(m, cam);
        ASSERT_EQ(m.vertices.size(), 4u);
        // The reference is worked out in double. 123456 degrees is about 2155 radians, where
        // neighbouring floats lie some 0.00024 apart, far more than the tolerance of 0.00001.
        // Turning the full angle into float radians would fail for the same reason.
        const double r = double(degrees) * 3.14159265358979323846 / 180;
        const Vector3 along = m.vertices[1] - m.vertices[0], upward = m.vertices[3] - m.vertices[0];
        EXPECT_NEAR(along.x, std::cos(r), 1e-5) << degrees;
        EXPECT_NEAR(along.y, std::sin(r), 1e-5) << degrees;
        EXPECT_NEAR(upward.x, -0.5 * std::sin(r), 1e-5) << degrees;
        EXPECT_NEAR(upward.y, 0.5 * std::cos(r), 1e-5) << degrees;
        Destroy(ps->gameObject());
        world.Frames(1, 0);
    }
}

TEST_F(ParticleTest, DeathsKeepTheSurvivorsAndTheirOrder) {
    // Whoever dies, the others stay themselves and in emission order, the newcomers after them:
    // the oldest dying first, deaths spread among the old, and the young dying among the old.
    struct Case {
        const char* what;
        FloatRange lifetime;
    };
    // The shortest life in the last case, 0.02 s, is less than one step of 0.033 s, so some
    // particles die the first time they age, from among older ones that live on. The other two
    // cases take deaths from the front or scatter them.
    for (Case c : {Case{"all live as long", {0.5f, 0.5f}}, Case{"lives spread", {0.3f, 0.6f}},
                   Case{"some die young", {0.02f, 0.8f}}}) {
        auto* ps = System(c.what);
        ps->startLifetime = c.lifetime;
        ps->startSpeed = {1, 2};
        ps->startSize = {0.1f, 0.2f};
        ps->startRotation = {0, 360};
        ps->angularVelocity = {-90, 90};
        ps->rateOverTime = 400;
        ps->maxParticles = 300;
        const float dt = 1 / 30.0f;
        for (int frame = 0; frame < 120; ++frame) {
            if (frame == 90) ps->rateOverTime = 0;  // then only deaths
            // This must be a copy, because Simulate changes the system's list in place. Each
            // earlier particle is then matched with its place in the new list.
            const std::vector<Particle> before = ps->particles();
            ps->Simulate(dt);
            const std::vector<Particle>& after = ps->particles();
            std::size_t k = 0;
            for (const Particle& p : before) {
                // The survival rule is written as the same float sum the ages are compared with
                // below: a particle whose new age equals its lifetime is dead. Stating it another
                // way could round differently and shift k by one, after which the remaining
                // matches would fail.
                if (!(p.age + dt < p.lifetime)) continue;
                ASSERT_LT(k, after.size()) << c.what << ", frame " << frame;
                const Particle& q = after[k++];
                ASSERT_EQ(q.age, p.age + dt) << c.what << ", frame " << frame << ", survivor " << k - 1;
                ASSERT_EQ(q.lifetime, p.lifetime) << c.what << ", frame " << frame;
                ASSERT_EQ(q.startSize, p.startSize);
                ASSERT_EQ(q.angularVelocity, p.angularVelocity);
                ASSERT_EQ(q.flutterPhase, p.flutterPhase);
                ASSERT_EQ(q.colorFraction, p.colorFraction);
                ASSERT_EQ(q.velocity, p.velocity);
                ASSERT_LT(glm::distance(q.position, p.position + p.velocity * dt), 1e-5f);
            }
            // What is left after the survivors was emitted in this step. Its age must be exactly
            // 0, so a step ages and removes the old particles first and only then emits; the other
            // order would age the newcomers by dt.
            for (; k < after.size(); ++k) ASSERT_EQ(after[k].age, 0) << c.what << ": newcomers come last";
        }
        // Emission stops at frame 90, and the 30 frames left cover one second, longer than the
        // longest life of 0.8 s.
        EXPECT_EQ(ps->particleCount(), 0) << c.what;
        Destroy(ps->gameObject());
        world.Frames(1, 0);
    }
}

TEST_F(ParticleTest, TheFrameBuildsTheDrawnQuadsHeadless) {
    world.MakeCamera();
    auto* ps = System();
    ps->bursts = {{0, 12}};
    world.Frames(1, 0.1f);
    EXPECT_EQ(ps->mesh()->vertices.size(), 48u);
    EXPECT_EQ(ps->activeMaterial()->shader, "Unlit");
    EXPECT_TRUE(ps->activeMaterial()->transparent);
    ps->Clear();
    // The burst at time zero does not fire again within the cycle, so nothing refills the system.
    // The frame is needed because the drawn mesh is rebuilt there, and an empty system must empty
    // it rather than leave the last quads standing.
    world.Frames(1, 0.1f);
    EXPECT_TRUE(ps->mesh()->vertices.empty());
}

namespace {

// The centres of the drawn quads, in world space, in the order the mesh holds them.
std::vector<Vector3> DrawnCentres(const ParticleSystem& ps) {
    const Matrix4 model = ps.transform()->LocalToWorldMatrix();
    const Mesh& m = *ps.mesh();
    std::vector<Vector3> out;
    for (std::size_t v = 0; v + 3 < m.vertices.size(); v += 4)
        out.push_back(Vector3(model * Vector4((m.vertices[v] + m.vertices[v + 2]) * 0.5f, 1)));
    return out;
}

// The particles far to near as seen along `forward` from `eye`, equal depths in emission order.
std::vector<Vector3> ExpectedCentres(const ParticleSystem& ps, Vector3 eye, Vector3 forward) {
    std::vector<Particle> sorted = ps.particles();
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Particle& a, const Particle& b) {
        return glm::dot(a.position - eye, forward) > glm::dot(b.position - eye, forward);
    });
    std::vector<Vector3> out;
    for (const Particle& p : sorted) out.push_back(p.position);
    return out;
}

// A failed ASSERT only leaves this helper, so the calling test goes on with its next frame. The
// size check comes first because the loop indexes both lists with one counter.
void ExpectSameCentres(const std::vector<Vector3>& got, const std::vector<Vector3>& expected, int frame) {
    ASSERT_EQ(got.size(), expected.size()) << "frame " << frame;
    for (std::size_t k = 0; k < got.size(); ++k)
        ASSERT_LT(glm::distance(got[k], expected[k]), 1e-4f) << "quad " << k << " of frame " << frame;
}

}  // namespace

TEST_F(ParticleTest, TheDrawnOrderStaysBackToFrontAsParticlesMoveDieAndArrive) {
    // The order is kept between frames and only repaired; it must always equal a fresh sort.
    struct Case {
        const char* what;
        float speed, gravity;
        FloatRange lifetime;
    };
    // In the first case depths change all the time, so the kept order needs repair. In the second
    // they never change, and only removals and arrivals can upset it, which is where an order left
    // over from the previous frame would show.
    for (Case c : {Case{"moving, dying and arriving", 3, 1, {0.2f, 0.6f}},
                   Case{"standing still while some die", 0, 0, {0.2f, 2}}}) {
        auto* cam = world.MakeCamera({1, 2, 8}, {-10, 5, 0}, false);
        auto* ps = System(c.what);
        ps->shape = ParticleShape::Sphere;
        ps->shapeRadius = 1;
        ps->startSpeed = c.speed;
        ps->gravityModifier = c.gravity;
        ps->startLifetime = c.lifetime;
        ps->rateOverTime = 200;
        ps->bursts = {{0, 60}};
        ps->maxParticles = 150;
        for (int frame = 0; frame < 40; ++frame) {
            // The 20 frames left last 0.67 s. In the first case no life exceeds 0.6 s, so the run
            // also passes through the shrinking and finally empty set.
            if (frame == 20) ps->rateOverTime = 0;  // from here on only deaths change the set
            world.Frames(1, 1 / 30.0f);
            ExpectSameCentres(DrawnCentres(*ps),
                              ExpectedCentres(*ps, cam->transform()->position(), cam->transform()->forward()),
                              frame);
        }
        Destroy(ps->gameObject());
        Destroy(cam->gameObject());
        world.Frames(1, 0);
    }
}

TEST_F(ParticleTest, EqualDepthsDrawInEmissionOrderAfterDeaths) {
    auto* cam = world.MakeCamera();
    auto* ps = System();
    ps->startSpeed = 0;
    ps->startLifetime = {0.1f, 1};
    ps->Emit(30);  // all at the emitter: one depth
    for (int frame = 0; frame < 12; ++frame) {
        world.Frames(1, 0.05f);
        std::vector<Vector3> drawn = DrawnCentres(*ps);
        ASSERT_EQ(drawn.size(), ps->particles().size());
        ExpectSameCentres(
            drawn, ExpectedCentres(*ps, cam->transform()->position(), cam->transform()->forward()), frame);
    }
    // Twelve frames of 0.05 s make 0.6 s. With lives spread evenly from 0.1 to 1 s, a little over
    // half of the 30 particles should be gone by then.
    EXPECT_LT(ps->particleCount(), 30) << "some died on the way";
}

TEST_F(ParticleTest, QuadsFollowTheObjectThroughZeroAndMirroredScales) {
    // The quads are written in the object's space and their triangles reused between frames; a
    // scale change must neither leave stale triangles nor the wrong winding.
    world.MakeCamera();
    auto* ps = System();
    ps->startSpeed = 0;
    ps->Emit(5);
    struct Step {
        Vector3 scale;
        std::size_t triangles;
    };
    // The order of the steps matters: the flat scale empties the triangle list, so the next step
    // must build it again, and the mirrored one is followed by an unmirrored one, so the winding
    // has to turn back as well. The triangle number is read only as zero or not; the exact length
    // comes from the live count, 30 indices for 5 quads and 48 for 8.
    for (Step s : {Step{{1, 1, 1}, 10}, Step{{0, 1, 1}, 0}, Step{{2, 1, 1}, 10}, Step{{1, 1, -1}, 10},
                   Step{{1, 1, 2}, 10}, Step{{1, 1, 1}, 10}}) {
        ps->gameObject()->transform()->localScale = s.scale;
        if (s.scale.x == 2) ps->Emit(3);  // more quads than the triangle list held
        world.Frames(1, 0.01f);
        const Mesh& m = *ps->mesh();
        const std::size_t quads = std::size_t(ps->particleCount());
        ASSERT_EQ(m.triangles.size(), s.triangles == 0 ? 0 : 6 * quads)
            << s.scale.x << "," << s.scale.y << "," << s.scale.z;
        const Matrix4 model = ps->transform()->LocalToWorldMatrix();
        for (std::size_t t = 0; t < m.triangles.size() / 3; ++t) {
            Vector3 a = Vector3(model * Vector4(m.vertices[m.triangles[3 * t]], 1));
            Vector3 b = Vector3(model * Vector4(m.vertices[m.triangles[3 * t + 1]], 1));
            Vector3 c = Vector3(model * Vector4(m.vertices[m.triangles[3 * t + 2]], 1));
            // The device flips the front face under a mirror, so the stored winding flips too.
            const bool mirrored = s.scale.x * s.scale.y * s.scale.z < 0;
            // The camera looks along -Z, so a positive z of the cross product means facing it.
            // Scaling z by -1 leaves x and y as they were, so the reversed corner order gives a
            // negative z here and the factor of -1 makes it positive.
            const float facing = glm::cross(b - a, c - a).z * (mirrored ? -1.0f : 1.0f);
            ASSERT_GT(facing, 0) << "triangle " << t << " at scale " << s.scale.x << "," << s.scale.y << ","
                                 << s.scale.z;
        }
        // The device turns normals by the inverse transpose; every one must come out facing the camera.
        const glm::mat3 toWorld = glm::inverse(glm::transpose(glm::mat3(model)));
        // The flat scale is skipped because its matrix has no inverse. For the scale (1, 1, -1) a
        // stored normal of (0, 0, -1) is what comes out as (0, 0, 1), so the normals must be
        // rewritten along with the winding.
        for (std::size_t v = 0; s.triangles > 0 && v < m.normals.size(); ++v) {
            ASSERT_LT(glm::distance(glm::normalize(toWorld * m.normals[v]), Vector3(0, 0, 1)), 1e-4f)
                << "vertex " << v << " at scale " << s.scale.x << "," << s.scale.y << "," << s.scale.z;
        }
    }
}

TEST_F(ParticleTest, TheColourTextureChangesOnlyWithTheColourSettings) {
    world.MakeCamera();
    auto* ps = System();
    ps->startColor = ColorRange(Color{1, 0, 0, 1}, Color{0, 0, 1, 1});
    ps->colorOverLifetime = {Color{1, 1, 1, 1}, Color{1, 1, 1, 0}};
    ps->rateOverTime = 30;
    world.Frames(2, 0.1f);
    std::shared_ptr<Texture2D> colours = ps->activeMaterial()->GetTexture("_MainTex");
    ASSERT_TRUE(colours);
    // The columns are the two start colours and the rows the start and end of life, each texel
    // being their product. Blue times (1, 1, 1, 0) gives the (0, 0, 255, 0) expected at (1, 1).
    ASSERT_EQ(colours->width(), 2);
    ASSERT_EQ(colours->height(), 2);
    EXPECT_EQ(colours->GetPixel32(0, 0), (Color32{255, 0, 0, 255})) << "first colour, newborn";
    EXPECT_EQ(colours->GetPixel32(1, 1), (Color32{0, 0, 255, 0})) << "second colour, at the end of life";
    const unsigned version = colours->version();
    world.Frames(10, 0.1f);
    EXPECT_EQ(colours->version(), version) << "ageing particles do not rewrite the texture";
    // The same texture object is read again afterwards, so the change must be written into it and
    // raise its version. Red times the new green end has no colour left, only full alpha, hence
    // the black texel at (0, 1).
    ps->colorOverLifetime.end = Color{0, 1, 0, 1};
    world.Frames(1, 0.1f);
    EXPECT_NE(colours->version(), version);
    EXPECT_EQ(colours->GetPixel32(0, 1), (Color32{0, 0, 0, 255}));
}
