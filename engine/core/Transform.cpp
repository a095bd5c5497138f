/*
 * Works out world poses on demand from local fields that anyone may write without notice. World
 * reads go through World(), which brings the parent chain up to date first, compares this
 * transform's inputs with its memo and recomputes only on a difference. Changes travel down by
 * version number: a parent that recomputed has a new version, which makes its children recompute
 * at their next read. The setters write only local fields, converting through the parent's pose.
 */
#include "engine/core/Transform.h"

#include <atomic>
#include <cstring>

#include "engine/core/GameObject.h"

namespace Engine {

namespace {

// Every computed world pose gets a number of its own (runtimes in other threads included).
std::atomic<std::uint64_t> nextWorldVersion{1};

// Compares bytes, not values: a NaN matches itself and so does not force a recompute at every
// read, while 0 and -0 differ and cost one extra recompute.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The open read-only scope of this thread (0: none); scope numbers are never reused.
thread_local std::uint64_t openScope = 0;
// Starts at 1 because 0 means "no scope" in openScope and "not checked in one" in a memo.
std::atomic<std::uint64_t> nextScope{1};

}  // namespace

// A nested scope finds a number already open and keeps it, so poses checked by the outer scope
// stay accepted, and its destructor leaves that number open.
Transform::ReadOnlyScope::ReadOnlyScope() : outermost_(openScope == 0) {
    if (outermost_) openScope = nextScope.fetch_add(1, std::memory_order_relaxed);
}

Transform::ReadOnlyScope::~ReadOnlyScope() {
    if (outermost_) openScope = 0;
}

Transform* Transform::parent() const {
    GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

std::size_t Transform::childCount() const {
    return gameObject() ? gameObject()->children().size() : 0;
}

Transform* Transform::GetChild(std::size_t index) const {
    auto& children = gameObject()->children();
    return index < children.size() ? children[index]->transform() : nullptr;
}

Matrix4 Transform::LocalMatrix() const {
    Matrix4 m = glm::translate(Matrix4(1.0f), localPosition) * glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

const Transform::WorldMemo& Transform::World() const {
    WorldMemo& m = memo_;
    const std::uint64_t scope = openScope;
    // From the second read in a scope on, neither the parent nor the local fields are looked at,
    // so a field written after the first read goes unnoticed until the scope closes.
    if (scope != 0 && m.checkedInScope == scope) return m;
    m.checkedInScope = scope;
    const Transform* p = parent();
    const WorldMemo* up = p ? &p->World() : nullptr;
    // 0 stands for having no parent; it cannot be mistaken for a computed pose, whose versions
    // start at 1.
    const std::uint64_t parentVersion = up ? up->version : 0;
    if (m.version != 0 && m.parent == p && m.parentVersion == parentVersion &&
        SameBits(m.position, localPosition) && SameBits(m.rotation, localRotation) &&
        SameBits(m.scale, localScale))
        return m;
    // The same arithmetic, in the same order, as a walk up the chain would do.
    m.position = localPosition;
    m.rotation = localRotation;
    m.scale = localScale;
    m.parent = p;
    m.parentVersion = parentVersion;
    m.localToWorld = up ? up->localToWorld * LocalMatrix() : LocalMatrix();
    m.worldRotation = up ? up->worldRotation * localRotation : localRotation;
    m.lossyScale = up ? up->lossyScale * localScale : localScale;
    m.version = nextWorldVersion.fetch_add(1, std::memory_order_relaxed);
    return m;
}

Matrix4 Transform::LocalToWorldMatrix() const {
    return World().localToWorld;
}

Matrix4 Transform::WorldToLocalMatrix() const {
    const WorldMemo& m = World();
    // The inverse is worked out only when asked for, once per version. World() leaves a version of
    // at least 1, so the initial inverseVersion of 0 forces the first inversion.
    if (m.inverseVersion != m.version) {
        memo_.worldToLocal = glm::inverse(m.localToWorld);
        memo_.inverseVersion = m.version;
    }
    return m.worldToLocal;
}

Vector3 Transform::position() const {
    return Vector3(World().localToWorld[3]);
}

void Transform::SetPosition(Vector3 world) {
    Transform* p = parent();
    localPosition = p ? Vector3(p->WorldToLocalMatrix() * Vector4(world, 1.0f)) : world;
}

Quaternion Transform::rotation() const {
    return World().worldRotation;
}

void Transform::SetRotation(Quaternion world) {
    Transform* p = parent();
    localRotation = p ? glm::inverse(p->rotation()) * world : world;
}

Vector3 Transform::lossyScale() const {
    return World().lossyScale;
}

std::uint64_t Transform::worldVersion() const {
    return World().version;
}

Vector3 Transform::forward() const {
    return rotation() * Vector3(0, 0, -1);
}
Vector3 Transform::right() const {
    return rotation() * Vector3(1, 0, 0);
}
Vector3 Transform::up() const {
    return rotation() * Vector3(0, 1, 0);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return Vector3(World().localToWorld * Vector4(local, 1.0f));
}
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 1.0f));
}
Vector3 Transform::TransformDirection(Vector3 local) const {
    return rotation() * local;
}

void Transform::Rotate(Vector3 eulerDegrees) {
    localRotation = localRotation * EulerDegrees(eulerDegrees);
}

// Anchors at 0 and 1 with sizeDelta (-20, -20), a centred pivot and no offset in a 200 x 100
// parent: the size is 180 x 80, the pivot lands at (100, 50) and the result is {10, 10, 180, 80}.
Rect RectTransform::RectInParent(Vector2 parentSize) const {
    Vector2 minCorner = anchorMin * parentSize;
    Vector2 maxCorner = anchorMax * parentSize;
    Vector2 size = (maxCorner - minCorner) + sizeDelta;
    Vector2 reference = minCorner + (maxCorner - minCorner) * pivot;
    Vector2 pivotPos = reference + anchoredPosition;
    return {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
}

}  // namespace Engine
