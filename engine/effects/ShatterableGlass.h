// ShatterableGlass: a glass pane that breaks into falling shards.
//
// The pane is its own object: a MeshRenderer drawing the cube primitive, scaled so that local X and
// Y span the pane (-0.5 to 0.5) and local Z is its thickness, with a (usually transparent) glass
// material, and a collider that shots can hit. Breaking it:
//   - Shatter(panePoint, force): panePoint in the pane's local X/Y (0, 0 is its centre; points
//     outside are moved onto the pane), force the direction of the blow.
//   - the named message "Shatter3D" (GameObject::SendMessage) with a GlassHit, or with a record
//     of another type that AcceptHitType taught it to read: the world point hit and the shot's
//     direction.
// The pane is cut around the hit by radial cracks and rings of cracks (a fresh pattern per hit,
// drawn from the hit point, so the same shot always breaks the same way); each piece becomes a
// shard object: a convex prism of the pane's thickness with a Rigidbody and a convex collider, so
// it falls, bounces and comes to rest on whatever is below. The shards near the hit get the blow's
// impulse, halving every `falloff` metres further out. After `shardLifetime` seconds the shards
// fade out over `fadeTime` and are destroyed. The pane's renderer and collider are switched off
// and an AudioSource on the pane, if any, plays the break. A pane breaks once; later calls return
// false and change nothing.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"

namespace Engine {

class GameObject;
class Material;

// Where a pane was hit and which way the blow went, in world space.
struct GlassHit {
    Vector3 point{0, 0, 0};
    Vector3 direction{0, 0, -1};
};

class ShatterableGlass : public Component {
  public:
    int rays = 9;             // radial cracks from the hit; 4 to 32
    int rings = 3;            // rings of cracks between the hit and the pane's far corner; 1 to 8
    float impulse = 1.5f;     // newton-seconds given to a shard at the hit point; 0 or more
    float falloff = 0.35f;    // metres over which the impulse halves; above 0
    float density = 2500;     // kilograms per cubic metre of glass; above 0
    float shardLifetime = 4;  // seconds the shards stay before they fade; 0 or more
    float fadeTime = 1;       // seconds of fading before they are destroyed; 0 or more

    static void Describe(Fields<ShatterableGlass>& f) {
        f("rays", &ShatterableGlass::rays);
        f("rings", &ShatterableGlass::rings);
        f("impulse", &ShatterableGlass::impulse);
        f("falloff", &ShatterableGlass::falloff);
        f("density", &ShatterableGlass::density);
        f("shardLifetime", &ShatterableGlass::shardLifetime);
        f("fadeTime", &ShatterableGlass::fadeTime);
    }

    // Breaks the pane at `panePoint` (local X/Y). False when it was broken already or cannot be
    // (no renderer, a field out of range: logged once, naming the object and the field).
    bool Shatter(Vector2 panePoint, Vector3 force);
    // The same for a world point (projected onto the pane) and a world direction.
    bool ShatterAt(Vector3 worldPoint, Vector3 direction);

    bool broken() const { return broken_; }
    // The shards still in the scene (empty before the break and after they are gone).
    std::vector<GameObject*> shards() const;
    // Seconds since the break, on the scaled clock.
    float secondsSinceBreak() const { return age_; }

    // Teaches "Shatter3D" to read a message argument of type T (a game's own hit record).
    template <class T>
    static void AcceptHitType(std::function<GlassHit(const T&)> read) {
        AcceptHitReader(typeid(T), [read = std::move(read)](const std::any& a) {
            return read(std::any_cast<const T&>(a));
        });
    }

    bool ReceiveMessage(std::string_view name, const std::any& argument) override;
    void Update() override;

    // The cut: convex polygons in the pane's plane, in metres, covering the rectangle of `size`
    // centred on the origin exactly once, cut around `hit` (moved onto the rectangle when outside).
    // Pure and deterministic for a seed; used by Shatter and by tests.
    static std::vector<std::vector<Vector2>> CutPane(Vector2 size, Vector2 hit, int rays, int rings,
                                                     std::uint32_t seed);

  private:
    static void AcceptHitReader(std::type_index type, std::function<GlassHit(const std::any&)> read);
    std::string Problem() const;
    void SpawnShard(const std::vector<Vector2>& polygon, int index, Vector3 scale, Vector2 hit, Vector3 push,
                    std::uint32_t& random);

    bool broken_ = false;
    bool reported_ = false;
    float age_ = 0;
    float baseAlpha_ = 1;
    std::vector<Ref<GameObject>> shards_;
    std::shared_ptr<Material> fadeMaterial_;
};

}  // namespace Engine
