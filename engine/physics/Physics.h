// Physics: queries against the physics world of the current Runtime, and its settings.
//
// The world steps at every fixed step of the frame loop (Time::fixedDeltaTime(), after the
// FixedUpdate hooks): rigid bodies move, then trigger zones report what entered and left them.
// Queries first bring every collider up to date with its transform, so they see objects where
// they stand now.
#pragma once

#include <limits>

#include "engine/core/Math.h"
#include "engine/render/Ray.h"

namespace Engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;  // valid until objects are next destroyed; do not keep it
    Vector3 point{0, 0, 0};        // world point where the ray met the collider's surface
    Vector3 normal{0, 0, 0};       // unit surface normal there, facing the ray's origin side
    float distance = 0;            // from the ray's origin to `point`

    Rigidbody* rigidbody() const;  // the hit collider's attached body, or null
    Transform* transform() const;  // the hit collider's transform, or null when nothing was hit
};

// Whether queries see trigger zones.
enum class QueryTriggers { Ignore, Collide };

namespace Physics {

inline constexpr float Infinity = std::numeric_limits<float>::infinity();

// The first collider along `ray` within `maxDistance` (unlimited by default; in practice a
// million units). The ray's direction need not be unit length. Trigger zones are passed through
// unless `triggers` is Collide. Returns false when nothing is hit, leaving `hit` empty. A ray
// that starts inside a collider does not hit it.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
             QueryTriggers triggers = QueryTriggers::Ignore);
// True when anything lies along `ray` within `maxDistance`.
bool Raycast(const Ray& ray, float maxDistance = Infinity, QueryTriggers triggers = QueryTriggers::Ignore);

Vector3 gravity();
void SetGravity(Vector3 gravity);

// Brings every collider and kinematic body up to date with its transform now. Queries and steps
// do this themselves.
void SyncTransforms();

}  // namespace Physics
}  // namespace Engine
