// Transform: position, rotation and scale of an object relative to its parent.
// Every GameObject has exactly one, as its first component.
#pragma once

#include <cstdint>

#include "engine/core/CacheLines.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

template <class T>
class Fields;

class Transform : public Component {
  public:
    Vector3 localPosition{0, 0, 0};
    Quaternion localRotation{1, 0, 0, 0};
    Vector3 localScale{1, 1, 1};

    // The authored fields (defined with the field machinery in engine/reflect): "localPosition",
    // "localEulerAngles" (the rotation, in Euler degrees) and "localScale", which scene files
    // write as "position", "rotation" and "scale".
    static void Describe(Fields<Transform>& f);

    Transform* parent() const;
    std::size_t childCount() const;
    Transform* GetChild(std::size_t index) const;

    Matrix4 LocalMatrix() const;
    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;

    Vector3 position() const;  // world
    void SetPosition(Vector3 world);
    Quaternion rotation() const;  // world
    void SetRotation(Quaternion world);
    Vector3 lossyScale() const;
    // A number naming the world pose as it stands: the same number means the same world pose
    // (matrix, rotation, scale); after any change that reaches this transform it differs.
    std::uint64_t worldVersion() const;
    Vector3 localEulerAngles() const { return ToEulerDegrees(localRotation); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation = EulerDegrees(degrees); }

    Vector3 forward() const;  // world -Z of this transform
    Vector3 right() const;    // world +X
    Vector3 up() const;       // world +Y

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const;
    void Translate(Vector3 delta) { localPosition += delta; }
    void Rotate(Vector3 eulerDegrees);  // about local axes

    // Asks for the bytes a world pose read goes through (the local fields and the memo below)
    // ahead of use (see engine/core/Prefetch.h).
    void PrefetchPose() const {
        const auto* first = reinterpret_cast<const char*>(&localPosition);
        const auto* last = reinterpret_cast<const char*>(&memo_.lossyScale + 1);
        PrefetchBytes(first, static_cast<std::size_t>(last - first));
    }

    // While one is open on a thread, nothing there writes a transform (a pass that only reads
    // poses: the physics world taking in the scene, the renderer's culling): a world pose checked
    // against its chain once in the scope is taken as it stands for the rest of it, so that each
    // transform is checked once however often it and its children are read. Scopes nest; the
    // outermost one counts.
    class ReadOnlyScope {
      public:
        ReadOnlyScope();
        ~ReadOnlyScope();
        ReadOnlyScope(const ReadOnlyScope&) = delete;
        ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

      private:
        bool outermost_;
    };

  private:
    // The world pose as last worked out, with what it came from: this transform's local fields
    // (their bits) and its parent with that parent's version. The local fields are public and
    // written anywhere, so nothing can mark the pose stale; each read compares instead, the
    // parent chain first, and works the pose out again when anything differs. A version number
    // names one computed pose (numbers are never reused, and a copied transform carries its
    // pose along), so a child that saw the same parent at the same version saw the same pose.
    // Main thread only, as everything that touches game objects.
    struct WorldMemo {
        Vector3 position{0, 0, 0};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1, 1, 1};
        const Transform* parent = nullptr;
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;         // 0: never worked out
        std::uint64_t checkedInScope = 0;  // the read-only scope it was last checked in
        Matrix4 localToWorld{1.0f};
        Quaternion worldRotation{1, 0, 0, 0};
        Vector3 lossyScale{1, 1, 1};
        std::uint64_t inverseVersion = 0;  // the version worldToLocal was inverted at
        Matrix4 worldToLocal{1.0f};
    };
    const WorldMemo& World() const;
    mutable WorldMemo memo_;
};

// The layout rectangle of a user-interface object. The ui module computes rectangles from it.
class RectTransform : public Transform {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};  // pivot offset from the anchor reference point
    Vector2 sizeDelta{100, 100};     // size beyond the anchored span

    // "anchorMin", "anchorMax", "pivot", "anchoredPosition" (scene files: "position"), "sizeDelta"
    // ("size"), "localEulerAngles" ("rotation"), "localScale" ("scale") and "localPosition", which
    // a rectangle's layout does not use but a clone keeps.
    static void Describe(Fields<RectTransform>& f);

    // The rectangle in the parent rectangle's space, for a parent of the given size, with the
    // origin at the parent's bottom-left corner (y up).
    Rect RectInParent(Vector2 parentSize) const;
};

}  // namespace Engine
