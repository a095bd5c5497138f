#include "engine/physics/CharacterController.h"

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

namespace {

constexpr Vector3 kUp{0, 1, 0};
constexpr int kSlideIterations = 4;
constexpr int kDepenetrationIterations = 4;
constexpr float kTiny = 1e-6f;

struct Walk {
    Vector3 end{0, 0, 0};
    CollisionFlags flags = CollisionFlags::None;
    bool grounded = false;
    float groundY = 0;  // height of the contact with the ground, when grounded
};

}  // namespace

ColliderShape CharacterController::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.upright = true;
    return s;
}

std::string CharacterController::ProblemWith(const ColliderShape& shape) const {
    std::string problem = Collider::ProblemWith(shape);
    if (!problem.empty()) return problem;
    if (!IsNonNegative(stepOffset)) return FieldProblem("stepOffset", stepOffset, "a height of 0 or more");
    if (!(slopeLimit >= 0 && slopeLimit <= 90))
        return FieldProblem("slopeLimit", slopeLimit, "an angle from 0 to 90 degrees");
    if (!IsNonNegative(skinWidth)) return FieldProblem("skinWidth", skinWidth, "a gap of 0 or more");
    return {};
}

CollisionFlags CharacterController::Move(Vector3 motion) {
    flags_ = CollisionFlags::None;
    velocity_ = Vector3(0);
    grounded_ = false;
    if (!world_) return flags_;
    PhysicsWorld& world = *world_;
    world.Sync();
    if (!proxy_ || !proxy_->shape || !std::isfinite(motion.x) || !std::isfinite(motion.y) ||
        !std::isfinite(motion.z))
        return flags_;
    ColliderProxy& self = *proxy_;
    Transform& t = *transform();
    const Vector3 start = PoseOf(t, self.builtShape).origin;
    const float skin = skinWidth;
    const float minGroundY = std::cos(glm::radians(slopeLimit)) - 1e-4f;

    // Something may have moved into the capsule since the last move: step out of it first.
    Vector3 from = start;
    for (int i = 0; i < kDepenetrationIterations; ++i) {
        Vector3 push = world.Depenetration(self, from);
        if (glm::length(push) < 1e-5f) break;
        from += push;
    }

    // Walkable ground under a contact: the contact normal, or, where the capsule's round bottom
    // rests on a ledge's edge (the normal then leans towards the capsule's centre), the face that
    // edge belongs to, just beyond the contact.
    auto walkable = [&](const SweepHit& hit, Vector3 capsule) {
        if (hit.normal.y >= minGroundY) return true;
        Vector3 outward(hit.point.x - capsule.x, 0, hit.point.z - capsule.z);
        float length = glm::length(outward);
        Vector3 probe = hit.point + (length > kTiny ? outward / length * 0.01f : Vector3(0));
        Vector3 normal;
        return world.SurfaceNormal(self, probe + kUp * 0.05f, probe - kUp * 0.05f, normal) &&
               normal.y >= minGroundY;
    };

    // One try: up (the rising part of the motion, plus the step height), across with sliding,
    // then down (the step height again, the falling part, and a skin's depth to find the ground).
    auto attempt = [&](float step) {
        Walk w;
        Vector3 p = from;
        SweepHit hit;
        float rise = std::max(motion.y, 0.0f) + step;
        float risen = rise;
        if (rise > 0 && world.Sweep(self, p, p + kUp * rise, hit)) {
            risen = std::max(0.0f, rise * hit.fraction - skin);
            if (motion.y > 0) w.flags = w.flags | CollisionFlags::Above;
        }
        p.y += risen;

        const Vector3 across(motion.x, 0, motion.z);
        Vector3 move = across;
        for (int i = 0; i < kSlideIterations && glm::length(move) > kTiny; ++i) {
            if (!world.Sweep(self, p, p + move, hit)) {
                p += move;
                break;
            }
            p += move * hit.fraction + hit.normal * skin;
            w.flags = w.flags | CollisionFlags::Sides;
            Vector3 rest = move * (1 - hit.fraction);
            Vector3 wall(hit.normal.x, 0, hit.normal.z);
            float wallLength = glm::length(wall);
            if (wallLength > 1e-4f) {
                wall /= wallLength;
                rest -= wall * glm::dot(rest, wall);
            }
            if (glm::dot(rest, across) <= 0) break;  // never slide back against the wanted motion
            move = rest;
        }

        if (motion.y > 0) {  // rising: no ground to find
            w.end = p;
            return w;
        }
        float drop = risen + -motion.y;
        float probe = drop + 2 * skin;
        if (world.Sweep(self, p, p - kUp * probe, hit)) {
            p.y -= probe * hit.fraction;
            p += hit.normal * skin;
            if (walkable(hit, p)) {
                w.grounded = true;
                w.groundY = hit.point.y;
                w.flags = w.flags | CollisionFlags::Below;
            } else {
                w.flags = w.flags | CollisionFlags::Sides;
            }
        } else {
            p.y -= drop;
        }
        w.end = p;
        return w;
    };

    bool walking = (motion.x != 0 || motion.z != 0) && motion.y <= 0 && stepOffset > 0;
    Walk result = attempt(walking ? stepOffset : 0.0f);
    // A step that ended higher up is kept only when it ended on walkable ground no higher than
    // stepOffset above the capsule's lowest point; anything else was a climb up a steep slope or
    // onto the edge of a ledge that is too high.
    if (walking && result.end.y > from.y + 1e-4f) {
        ScaledShape scaled = Scale(self.builtShape, PoseOf(t, self.builtShape).scale);
        float foot = from.y - scaled.cylinder * 0.5f - scaled.radius;
        if (!result.grounded || result.groundY > foot + stepOffset + 1e-3f) result = attempt(0.0f);
    }

    world.PlaceCharacter(self, result.end);
    t.SetPosition(t.position() + (result.end - start));
    flags_ = result.flags;
    grounded_ = result.grounded;
    float dt = Runtime::Current().clock().deltaTime();
    velocity_ = dt > 0 ? (result.end - start) / dt : Vector3(0);
    return flags_;
}

}  // namespace Engine
