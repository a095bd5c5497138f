/*
 * Breaks a flat pane into flying shards, once. A hit arrives as a message or a direct call, is
 * brought into the pane's own plane and seeds a pattern of cracks and rings around it; each
 * resulting polygon becomes a separate object with a prism mesh, a convex collider and a rigid
 * body. The pane's renderer and colliders are then switched off, but its object stays, because its
 * per-frame update ages the shards, fades them through one shared material and finally destroys
 * them. Polygons are counter-clockwise throughout, and areas, normals and corner tests rely on
 * that.
 */
#include "engine/effects/ShatterableGlass.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

namespace {

constexpr float kPi = 3.14159265358979f;
// Pieces smaller than this (square metres) are dropped: slivers along the pane's edge.
constexpr float kMinShardArea = 1e-6f;
constexpr float kMinShardMass = 0.005f;

// A small, platform-independent generator (xorshift32): the same hit cuts the same way everywhere.
float NextUnit(std::uint32_t& state) {
    // The state must not be 0: shifts and xors of 0 give 0 again, and every draw would be 0.
    // Callers see to that before the first draw.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
    return float(state >> 8) / float(1u << 24);
}
float Between(std::uint32_t& state, float lo, float hi) {
    return lo + (hi - lo) * NextUnit(state);
}

// Positive when b points to the left of a, negative when it points to the right.
float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Shoelace sum: positive for counter-clockwise corners, negative for clockwise ones. The unit
// square sums to 2 and gives 1.
float Area(const std::vector<Vector2>& polygon) {
    float twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i)
        twice += Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    return twice * 0.5f;
}

// A cell between two cracks and two rings, counter-clockwise: convex as it is, or, when jittered
// radii bend it in at a corner, as the two triangles either side of the diagonal from that corner
// (which lies inside a simple quadrilateral). Either way the pieces cover the cell exactly.
std::vector<std::vector<Vector2>> ConvexParts(const std::vector<Vector2>& cell) {
    const std::size_t n = cell.size();
    // Triangles skip the loop, being convex already.
    for (std::size_t i = 0; i < n && n == 4; ++i) {
        Vector2 prev = cell[(i + n - 1) % n], at = cell[i], next = cell[(i + 1) % n];
        // A right turn on a counter-clockwise outline marks the bent-in corner, and a simple
        // quadrilateral has at most one. For (0,0), (2,0), (0.5,0.5), (0,2) the product at the
        // third corner is -2, so the cell is split along the diagonal from there to (0,0).
        if (Cross(at - prev, next - at) < 0) {
            Vector2 opposite = cell[(i + 2) % n];
            return {{at, next, opposite}, {at, opposite, prev}};
        }
    }
    return {cell};
}

// Sutherland-Hodgman against the axis-aligned rectangle |x| <= half.x, |y| <= half.y.
std::vector<Vector2> ClipToRect(std::vector<Vector2> polygon, Vector2 half) {
    // Cuts by one side of the rectangle and replaces `polygon`, so each side works on what the
    // previous one left. Corners inside are kept, and an edge that changes sides adds its crossing
    // point.
    auto clip = [&](auto inside, auto cut) {
        std::vector<Vector2> out;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            Vector2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cut(a, b));
        }
        polygon = std::move(out);
    };
    for (int axis = 0; axis < 2 && !polygon.empty(); ++axis)
        for (float side : {-1.0f, 1.0f}) {
            if (polygon.empty()) break;
            float limit = side * half[axis];
            // Multiplying by `side` lets one comparison serve both limits: for side -1 it reads -p
            // <= half, that is p >= -half.
            clip([&](Vector2 p) { return side * p[axis] <= side * limit; },
                 [&](Vector2 a, Vector2 b) {
                     // The divisor is not 0, since a cut is asked for only when a and b lie on
                     // different sides of the limit. From 0.4 to 0.6 with the limit at 0.5, t is
                     // 0.5.
                     float t = (limit - a[axis]) / (b[axis] - a[axis]);
                     return a + (b - a) * t;
                 });
        }
    return polygon;
}

// A flat-shaded prism of `polygon` (counter-clockwise, around the origin) between z = -h and +h.
std::shared_ptr<Mesh> Prism(const std::vector<Vector2>& polygon, float h) {
    // Faces share no vertices, so that each keeps its own flat normal: n corners give 2n vertices
    // for the two faces and 4n for the walls, 18 in all for a triangle.
    auto mesh = std::make_shared<Mesh>();
    auto add = [&](Vector3 p, Vector3 n) {
        mesh->vertices.push_back(p);
        mesh->normals.push_back(n);
        return std::uint32_t(mesh->vertices.size() - 1);
    };
    const std::size_t n = polygon.size();
    std::vector<std::uint32_t> front, back;
    for (Vector2 p : polygon) {
        front.push_back(add({p.x, p.y, h}, {0, 0, 1}));
        back.push_back(add({p.x, p.y, -h}, {0, 0, -1}));
    }
    // Fans from the first corner, which is only right for a convex polygon. The back face takes
    // its corners in reverse so that it faces the other way.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        mesh->triangles.insert(mesh->triangles.end(), {front[0], front[i], front[i + 1]});
        mesh->triangles.insert(mesh->triangles.end(), {back[0], back[i + 1], back[i]});
    }
    for (std::size_t i = 0; i < n; ++i) {
        Vector2 a = polygon[i], b = polygon[(i + 1) % n];
        Vector2 edge = glm::normalize(b - a);
        // The edge turned a quarter clockwise points out of a counter-clockwise outline: a bottom
        // edge (1, 0) gives (0, -1).
        Vector3 normal(edge.y, -edge.x, 0);
        std::uint32_t v0 = add({a.x, a.y, -h}, normal), v1 = add({b.x, b.y, -h}, normal),
                      v2 = add({b.x, b.y, h}, normal), v3 = add({a.x, a.y, h}, normal);
        mesh->triangles.insert(mesh->triangles.end(), {v0, v1, v2, v0, v2, v3});
    }
    mesh->MarkChanged();
    return mesh;
}

// Built on the first call, so a reader can be registered during static initialisation without
// depending on the order of source files.
std::map<std::type_index, std::function<GlassHit(const std::any&)>>& HitReaders() {
    static std::map<std::type_index, std::function<GlassHit(const std::any&)>> readers;
    return readers;
}

}  // namespace

std::vector<std::vector<Vector2>> ShatterableGlass::CutPane(Vector2 size, Vector2 hit, int rays, int rings,
                                                            std::uint32_t seed) {
    std::vector<std::vector<Vector2>> pieces;
    // Written as a negated test so that a NaN size is refused too. The caller gets an empty list.
    if (!(size.x > 0 && size.y > 0) || rays < 4 || rings < 1) return pieces;
    const Vector2 half = size * 0.5f;
    hit = glm::clamp(hit, -half, half);
    std::uint32_t random = seed ? seed : 0x9E3779B9u;
    // Small seeds give small first draws (seed 1 yields about 0.00006), so the first four are
    // thrown away.
    for (int i = 0; i < 4; ++i) NextUnit(random);

    // Crack directions: evenly spaced, each turned by up to a quarter of the spacing.
    const float spacing = 2 * kPi / float(rays);
    const float start = Between(random, 0, spacing);
    std::vector<float> angles(rays);
    // With 8 rays the spacing is 45 degrees and each crack turns by up to 11.25, so neighbours
    // stay 22.5 to 67.5 degrees apart and never swap places.
    for (int j = 0; j < rays; ++j) angles[j] = start + spacing * (float(j) + Between(random, -0.25f, 0.25f));

    // Ring radii grow towards the farthest corner; the last ring lies so far out that its chords
    // pass beyond every corner, so the cells cover the whole pane.
    float farthest = 0;
    for (Vector2 corner : {Vector2(-half.x, -half.y), Vector2(half.x, -half.y), Vector2(half.x, half.y),
                           Vector2(-half.x, half.y)})
        farthest = std::max(farthest, glm::length(corner - hit));
    // The widest gap two neighbours can have: one spacing plus a quarter from each side.
    const float widest = spacing * 1.5f;
    // A chord comes nearest to the hit at its middle, at radius times the cosine of half the gap.
    // With 8 rays that half is 33.75 degrees, so the last ring lies at about 1.26 times the
    // farthest corner. This needs at least 4 rays: with 3, half the gap is 90 degrees and the
    // cosine 0.
    const float cover = farthest / std::cos(widest * 0.5f) * 1.05f + 1e-3f;
    // radius[k][j]: ring k (0 is the hit itself) along crack j.
    std::vector<std::vector<float>> radius(rings + 1, std::vector<float>(rays, 0));
    for (int k = 1; k <= rings; ++k)
        for (int j = 0; j < rays; ++j) {
            // The exponent crowds the rings towards the hit, making small pieces there: of three
            // rings, the first two lie near 0.21 and 0.57 of the farthest distance before the
            // jitter.
            float r = farthest * std::pow(float(k) / float(rings), 1.4f) * Between(random, 0.85f, 1.15f);
            // Rings keep their order along every crack, and stay inside the covering one.
            radius[k][j] =
                k == rings ? cover : std::min(std::max(r, radius[k - 1][j] * 1.1f + 1e-3f), cover * 0.9f);
        }

    // The crack index wraps, so the last cell closes against crack 0.
    auto at = [&](int k, int j) {
        float a = angles[j % rays];
        return hit + Vector2(std::cos(a), std::sin(a)) * radius[k][j % rays];
    };
    for (int k = 1; k <= rings; ++k)
        for (int j = 0; j < rays; ++j) {
            // Out along one crack and back along the next, which is counter-clockwise because the
            // angles grow with j.
            std::vector<Vector2> cell = {at(k - 1, j), at(k, j), at(k, j + 1), at(k - 1, j + 1)};
            // In the first ring both inner corners are the hit itself, so the cell is a triangle.
            if (k == 1) cell = {hit, at(1, j), at(1, j + 1)};
            for (std::vector<Vector2>& part : ConvexParts(cell)) {
                std::vector<Vector2> piece = ClipToRect(std::move(part), half);
                // Cells wholly outside the pane come back from the clipping with no corners and
                // are dropped here as well.
                if (piece.size() >= 3 && Area(piece) > kMinShardArea) pieces.push_back(std::move(piece));
            }
        }
    return pieces;
}

// A second reader for the same type replaces the first.
void ShatterableGlass::AcceptHitReader(std::type_index type, std::function<GlassHit(const std::any&)> read) {
    HitReaders()[type] = std::move(read);
}

// Returns true for every "Shatter3D" message, even when its argument is unusable or the pane does
// not break; false only means that the message has another name.
bool ShatterableGlass::ReceiveMessage(std::string_view name, const std::any& argument) {
    if (name != "Shatter3D") return false;
    GlassHit hit;
    if (const auto* direct = std::any_cast<GlassHit>(&argument)) {
        hit = *direct;
    } else if (auto it = HitReaders().find(argument.type()); it != HitReaders().end()) {
        hit = it->second(argument);
    } else {
        Log::Info("ShatterableGlass on " + gameObject()->Path() + ": \"Shatter3D\" needs a hit record, got " +
                  (argument.has_value() ? std::string("an argument of another type") : std::string("none")));
        return true;
    }
    ShatterAt(hit.point, hit.direction);
    return true;
}

// Describes the first setting found to be wrong, or returns an empty string. The negated
// comparisons also catch NaN, which fails every ordered comparison.
std::string ShatterableGlass::Problem() const {
    if (rays < 4 || rays > 32) return "rays is " + std::to_string(rays) + ", expected 4 to 32";
    if (rings < 1 || rings > 8) return "rings is " + std::to_string(rings) + ", expected 1 to 8";
    if (!(impulse >= 0) || !std::isfinite(impulse)) return "impulse must be a finite number of 0 or more";
    if (!(falloff > 0) || !std::isfinite(falloff)) return "falloff must be a finite number above 0";
    if (!(density > 0) || !std::isfinite(density)) return "density must be a finite number above 0";
    if (!(shardLifetime >= 0) || !(fadeTime >= 0)) return "shardLifetime and fadeTime must be 0 or more";
    if (!gameObject()->GetComponent<MeshRenderer>()) return "there is no MeshRenderer drawing the pane";
    return {};
}

bool ShatterableGlass::ShatterAt(Vector3 worldPoint, Vector3 direction) {
    // The depth is dropped, so a point in front of or behind the pane counts as the spot in line
    // with it along local z.
    Vector3 local = transform()->InverseTransformPoint(worldPoint);
    return Shatter(Vector2(local.x, local.y), direction);
}

bool ShatterableGlass::Shatter(Vector2 panePoint, Vector3 force) {
    if (broken_ || IsDestroyRequested()) return false;
    if (std::string problem = Problem(); !problem.empty()) {
        // Logged once per pane, however often it is hit while its settings are wrong.
        if (!reported_) Log::Info("ShatterableGlass on " + gameObject()->Path() + ": " + problem);
        reported_ = true;
        return false;
    }
    broken_ = true;
    auto* renderer = gameObject()->GetComponent<MeshRenderer>();
    // The pane is taken to be a unit square in local space, so its scale is its size; the absolute
    // value keeps a mirrored pane positive. On a pane 2 wide, a local x of 0.25 is a hit at 0.5.
    const Vector3 scale = glm::abs(transform()->lossyScale());
    const Vector2 size(scale.x, scale.y);
    Vector2 hit = glm::clamp(panePoint, Vector2(-0.5f), Vector2(0.5f)) * size;
    // Only the direction of `force` counts, as the strength comes from `impulse`. A zero vector
    // pushes against the pane's forward axis.
    Vector3 push = glm::length(force) > 0 ? glm::normalize(force) : -transform()->forward();

    // The pattern follows the hit, so a replayed shot breaks the pane the same way.
    auto bits = [](float v) { return std::uint32_t(std::lround(v * 4096.0f)); };
    // Hit coordinates enter the seed in steps of 1/4096, so tiny float differences seldom change
    // the pattern. Rays and rings are mixed in as well.
    std::uint32_t seed = 2166136261u;
    for (std::uint32_t v : {bits(hit.x), bits(hit.y), std::uint32_t(rays), std::uint32_t(rings)})
        seed = (seed ^ v) * 16777619u;
    // The lowest bit is set to keep the state from being 0. This sequence drives the spins alone;
    // the cutting runs on its own copy of the seed.
    std::uint32_t random = seed | 1u;

    auto material = renderer->activeMaterial();
    baseAlpha_ = material ? material->color().a : 1.0f;
    std::vector<std::vector<Vector2>> pieces = CutPane(size, hit, rays, rings, seed);
    shards_.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) SpawnShard(pieces[i], int(i), scale, hit, push, random);

    // Disabled rather than destroyed: the fade still asks this renderer for its material, and this
    // component has to go on updating.
    renderer->SetEnabled(false);
    for (const auto& c : gameObject()->components())
        if (auto* collider = dynamic_cast<Collider*>(c.get())) collider->SetEnabled(false);
    if (auto* sound = gameObject()->GetComponent<AudioSource>()) sound->Play();
    age_ = 0;
    return true;
}

void ShatterableGlass::SpawnShard(const std::vector<Vector2>& polygon, int index, Vector3 scale, Vector2 hit,
                                  Vector3 push, std::uint32_t& random) {
    // The mean of the corners becomes the shard's origin, and its mesh is built around it.
    Vector2 centroid(0);
    for (Vector2 p : polygon) centroid += p;
    centroid /= float(polygon.size());
    std::vector<Vector2> around;
    around.reserve(polygon.size());
    for (Vector2 p : polygon) around.push_back(p - centroid);

    GameObject* shard =
        GameObject::Create(gameObject()->name() + " shard " + std::to_string(index), gameObject()->scene());
    Transform* t = shard->transform();
    // TransformPoint applies the pane's scale again, so it is divided out first: 0.5 on a pane 2
    // wide goes in as 0.25. The shard's mesh is already in scaled units.
    t->SetPosition(transform()->TransformPoint(Vector3(centroid.x / scale.x, centroid.y / scale.y, 0)));
    t->SetRotation(transform()->rotation());

    auto* renderer = shard->AddComponent<MeshRenderer>();
    renderer->SetMesh(Prism(around, scale.z * 0.5f));
    renderer->SetMaterial(gameObject()->GetComponent<MeshRenderer>()->activeMaterial());
    // The cutting leaves only convex pieces, so a convex collider matches the prism's shape.
    shard->AddComponent<MeshCollider>()->convex = true;
    auto* body = shard->AddComponent<Rigidbody>();
    body->mass = std::max(kMinShardMass, std::fabs(Area(around)) * scale.z * density);
    body->angularDrag = 0.3f;

    // The blow pushes hardest at the hit and spreads the pieces a little outwards.
    const float distance = glm::length(centroid - hit);
    // Halves with every `falloff` of distance: 1 at the hit, 0.5 at one falloff, 0.25 at two.
    const float share = std::exp2(-distance / falloff);
    // A piece centred on the hit has no outward direction; zero avoids dividing by almost nothing.
    Vector2 out2 = distance > 1e-4f ? (centroid - hit) / distance : Vector2(0);
    Vector3 outward = transform()->TransformDirection(Vector3(out2.x / scale.x, out2.y / scale.y, 0));
    if (glm::length(outward) > 0) outward = glm::normalize(outward);
    body->AddForce((push + outward * 0.35f) * impulse * share, ForceMode::Impulse);
    // Up to 4 either way on each axis, scaled by the same share, so distant pieces also spin less.
    body->SetAngularVelocity(Vector3(Between(random, -4, 4), Between(random, -4, 4), Between(random, -4, 4)) *
                             share);
    shards_.emplace_back(shard);
}

// A shard that has been destroyed in the meantime reads as null and is left out.
std::vector<GameObject*> ShatterableGlass::shards() const {
    std::vector<GameObject*> alive;
    for (const auto& s : shards_)
        if (GameObject* g = s.get()) alive.push_back(g);
    return alive;
}

void ShatterableGlass::Update() {
    if (!broken_ || shards_.empty()) return;
    age_ += Time::deltaTime();
    if (age_ < shardLifetime) return;
    // Tested before the fade, so with a fadeTime of 0 the shards go at once and no material is
    // cloned. Emptying the list ends the work of later updates, while `broken_` stays set.
    if (age_ >= shardLifetime + fadeTime) {
        for (const auto& s : shards_)
            if (GameObject* g = s.get()) Destroy(g);
        shards_.clear();
        fadeMaterial_.reset();
        return;
    }
    // One material for all the fading shards: one colour change a frame however many there are.
    if (!fadeMaterial_) {
        auto pane = gameObject()->GetComponent<MeshRenderer>();
        auto source = pane ? pane->activeMaterial() : nullptr;
        // A copy, so that fading does not touch other objects drawn with the pane's material.
        fadeMaterial_ = source ? source->Clone() : std::make_shared<Material>("Lit");
        fadeMaterial_->transparent = true;
        for (const auto& s : shards_)
            if (GameObject* g = s.get())
                if (auto* r = g->GetComponent<MeshRenderer>()) r->SetMaterial(fadeMaterial_);
    }
    Color c = fadeMaterial_->color();
    // Falls from the pane's own alpha to 0: with a shardLifetime of 3 and a fadeTime of 1, an age
    // of 3.25 leaves 0.75 of it.
    c.a = baseAlpha_ * (1 - (age_ - shardLifetime) / std::max(fadeTime, 1e-6f));
    fadeMaterial_->SetColor(c);
}

}  // namespace Engine
