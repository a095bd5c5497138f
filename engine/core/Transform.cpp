#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"

namespace Engine {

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

Matrix4 Transform::LocalToWorldMatrix() const {
    Transform* p = parent();
    return p ? p->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Matrix4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

Vector3 Transform::position() const {
    return Vector3(LocalToWorldMatrix()[3]);
}

void Transform::SetPosition(Vector3 world) {
    Transform* p = parent();
    localPosition = p ? Vector3(p->WorldToLocalMatrix() * Vector4(world, 1.0f)) : world;
}

Quaternion Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quaternion world) {
    Transform* p = parent();
    localRotation = p ? glm::inverse(p->rotation()) * world : world;
}

Vector3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? p->lossyScale() * localScale : localScale;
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
    return Vector3(LocalToWorldMatrix() * Vector4(local, 1.0f));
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

Rect RectTransform::RectInParent(Vector2 parentSize) const {
    Vector2 minCorner = anchorMin * parentSize;
    Vector2 maxCorner = anchorMax * parentSize;
    Vector2 size = (maxCorner - minCorner) + sizeDelta;
    Vector2 reference = minCorner + (maxCorner - minCorner) * pivot;
    Vector2 pivotPos = reference + anchoredPosition;
    return {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
}

}  // namespace Engine
