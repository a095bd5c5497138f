/*
 * Builds and changes the tree of scene objects and reports changes in it to the runtime's
 * lifecycle. Each object is owned by its parent's child list or, at the top, by its scene's root
 * list, while parent, scene and transform are plain pointers back. Activity in the hierarchy is
 * cached, so each change of an object's own flag or parent refreshes it down the subtree.
 * Lifecycle calls come after the tree is consistent, and a dormant object makes none.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {
Scene& SceneFor(Scene* scene) {
    if (scene) return *scene;
    Runtime& rt = Runtime::Current();
    if (Scene* active = rt.ActiveScene()) return *active;
    return rt.CreateScene("Default");
}
}  // namespace

// The dormant flag is set before the transform is attached, because AttachComponent reads it to
// decide whether to notify the lifecycle. The scene already owns the object by then.
GameObject* GameObject::Create(const std::string& name, Scene* scene) {
    Scene& target = SceneFor(scene);
    auto object = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = object.get();
    raw->name_ = name;
    raw->scene_ = &target;
    raw->dormant_ = target.loading;
    target.roots_.push_back(std::move(object));
    raw->AttachComponent(std::make_unique<Transform>());
    return raw;
}

GameObject* GameObject::CreateDormant(const std::string& name, Scene& scene, GameObject* parent, bool rect) {
    auto object = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = object.get();
    raw->name_ = name;
    raw->scene_ = &scene;
    raw->dormant_ = true;
    raw->parent_ = parent;
    // The parent must be set first: under an inactive parent the new object starts out inactive in
    // the hierarchy, though its own flag is true.
    raw->RefreshActiveInHierarchy();
    if (parent)
        parent->children_.push_back(std::move(object));
    else
        scene.roots_.push_back(std::move(object));
    if (rect)
        raw->AttachComponent(std::make_unique<RectTransform>());
    else
        raw->AttachComponent(std::make_unique<Transform>());
    return raw;
}

GameObject::~GameObject() {
    // Children and components go first, while this object is still whole.
    children_.clear();
    components_.clear();
}

void GameObject::RefreshActiveInHierarchy() {
    const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // the children's depend on nothing else that changed
    activeInHierarchy_ = now;
    for (auto& child : children_) child->RefreshActiveInHierarchy();
}

// Hooks depend on the effective state, not the flag. Under an inactive parent, switching the flag
// from false to true leaves activeInHierarchy_ false before and after, so nothing is notified.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool before = activeInHierarchy();
    activeSelf_ = active;
    RefreshActiveInHierarchy();
    bool after = activeInHierarchy();
    if (before != after && !dormant_) Runtime::Current().lifecycle().OnActivationChanged(*this, after);
}

std::string GameObject::Path() const {
    // A loop, not a call per level: the depth of a tree is not this function's to bound.
    std::size_t length = 0;
    for (const GameObject* o = this; o; o = o->parent_) length += o->name_.size() + 1;
    // Prefilled with slashes, so only names need writing, from the leaf back to the root. For
    // Canvas/GameWon/Continue the length is 7 + 8 + 9 - 1 = 23, and the names land at 15, 7 and 0.
    std::string path(length - 1, '/');
    std::size_t end = path.size();
    for (const GameObject* o = this; o; o = o->parent_) {
        end -= o->name_.size();
        path.replace(end, o->name_.size(), o->name_);
        if (end > 0) --end;
    }
    return path;
}

GameObject* GameObject::Find(std::string_view relativePath) const {
    std::string_view head = relativePath, rest;
    if (auto slash = relativePath.find('/'); slash != std::string_view::npos) {
        head = relativePath.substr(0, slash);
        rest = relativePath.substr(slash + 1);
    }
    // Siblings may share a name: when the first match lacks the rest of the path, the search goes
    // on with the next one. A trailing slash leaves the rest empty and so finds the same object as
    // without it.
    for (auto& child : children_) {
        if (child->name_ != head || child->IsDestroyRequested()) continue;
        if (rest.empty()) return child.get();
        if (GameObject* found = child->Find(rest)) return found;
    }
    return nullptr;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) throw ArgumentError("an object cannot become its own descendant", "parent");
    // Taken before the parent changes, since the old parent contributes to this matrix.
    Matrix4 world = transform_->LocalToWorldMatrix();
    bool before = activeInHierarchy();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    std::unique_ptr<GameObject> self;
    for (auto it = from.begin(); it != from.end(); ++it)
        if (it->get() == this) {
            // Ownership moves out before the erase; erasing a slot that still held the object
            // would destroy it in the middle of this call.
            self = std::move(*it);
            from.erase(it);
            break;
        }
    Scene* newScene = parent ? parent->scene_ : scene_;
    parent_ = parent;
    RefreshActiveInHierarchy();
    (parent ? parent->children_ : newScene->roots_).push_back(std::move(self));
    // Every descendant stores its own scene pointer, so the whole subtree is updated. With a null
    // parent the scene stays the same and this is skipped.
    if (newScene != scene_) {
        std::function<void(GameObject&)> move = [&](GameObject& o) {
            o.scene_ = newScene;
            for (auto& c : o.children_) move(*c);
        };
        move(*this);
    }
    if (worldPositionStays) {
        Matrix4 parentWorld = parent ? parent->transform_->LocalToWorldMatrix() : Matrix4(1.0f);
        // Solves parentWorld * local = world. With a plain parent at x = 10 and this object at
        // world x = 12, local x becomes 2. Column 3 holds the position, the lengths of columns 0
        // to 2 are the scale, and those columns divided by their lengths form the rotation.
        Matrix4 local = glm::inverse(parentWorld) * world;
        transform_->localPosition = Vector3(local[3]);
        Vector3 c0{local[0]}, c1{local[1]}, c2{local[2]};
        Vector3 scale{glm::length(c0), glm::length(c1), glm::length(c2)};
        glm::mat3 rot{c0 / scale.x, c1 / scale.y, c2 / scale.z};
        transform_->localRotation = glm::quat_cast(rot);
        transform_->localScale = scale;
    }
    bool after = activeInHierarchy();
    if (before != after && !dormant_) Runtime::Current().lifecycle().OnActivationChanged(*this, after);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    // The first Transform attached becomes the object's transform; later ones are kept as ordinary
    // components. The component is also in the list before the lifecycle hears of it, so its hooks
    // can find it through this object.
    if (!transform_)
        if (auto* t = dynamic_cast<Transform*>(raw)) transform_ = t;
    components_.push_back(std::move(component));
    if (!dormant_) Runtime::Current().lifecycle().OnComponentAttached(*raw);
    return raw;
}

bool GameObject::IsComponentGone(const Component* c) {
    return c->IsDestroyRequested();
}

void GameObject::WalkComponents(bool includeInactive, const std::function<void(Component*)>& f) const {
    if (IsDestroyRequested()) return;
    if (!includeInactive && !activeInHierarchy()) return;
    // Indexing with the size read each time tolerates a callback that adds components, where an
    // iterator could be invalidated by reallocation. Those added are visited too.
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (!components_[i]->IsDestroyRequested()) f(components_[i].get());
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->WalkComponents(includeInactive, f);
}

// A component that handles the message does not stop it: the remaining ones still receive it.
bool GameObject::SendMessage(std::string_view name, const std::any& argument) {
    bool handled = false;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->IsDestroyRequested() && c->ReceiveMessage(name, argument)) handled = true;
    }
    return handled;
}

}  // namespace Engine
