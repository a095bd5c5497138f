/*
 * Drives one frame of the world and clones object trees. A frame starts the clock, then runs the
 * rows of kFrameTable in order; BeginTick may run the first rows early and the next Tick picks up
 * from there. Each row runs its built-in work or component pass first and the module hooks of that
 * phase after it. Finished routines are dropped only once all rows are done. The static facades
 * reach the runtime through one process-wide pointer, which the constructor takes over and the
 * destructor hands back.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/ComponentCloner.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {
// Returned by reference, so the constructor and destructor assign through it.
Runtime*& CurrentRuntime() {
    static Runtime* current = nullptr;
    return current;
}
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

// previous_ reads the current runtime in the initialiser list, before the body replaces it, so
// runtimes can nest.
Runtime::Runtime() : lifecycle_(errors_), scenes_(lifecycle_, sceneLoaded), previous_(CurrentRuntime()) {
    CurrentRuntime() = this;
}

Runtime::~Runtime() {
    // Scenes go first, while this runtime is still current (their OnDestroy hooks may still use
    // services, routines and the clock).
    scenes_.UnloadAll();
    routines_.Clear();
    lifecycle_.Compact();
    services_.clear();
    hooks_.Clear();
    // The earlier runtime comes back only if this one is still current; a runtime made later and
    // still alive keeps its place.
    if (CurrentRuntime() == this) CurrentRuntime() = previous_;
}

Runtime& Runtime::Current() {
    if (!CurrentRuntime()) throw MissingObjectError("no engine runtime is running");
    return *CurrentRuntime();
}

Runtime* Runtime::TryCurrent() {
    return CurrentRuntime();
}

void Runtime::InstallContent(const SceneFileLoader& loader, const ComponentCloner& cloner) {
    scenes_.SetFileLoader(&loader);
    cloner_ = &cloner;
}

// ---------------------------------------------------------------- frame

void Runtime::BeginTick(float dt, FramePhase through) {
    // A second call before the next Tick does nothing, so the clock is not advanced twice for one
    // frame.
    if (rowsBegun_) return;
    clock_.BeginFrame(dt < 0 ? 0 : dt);
    // The rows follow the enum's order. A row counts as run once it has begun (one that throws
    // under the strict policy is not run again by the Tick).
    const std::size_t last = std::min(std::size_t(through), kFramePhaseCount - 1);
    for (std::size_t i = 0; i <= last; ++i) {
        rowsBegun_ = i + 1;
        RunPhase(kFrameTable[i]);
    }
}

void Runtime::Tick(float dt) {
    const std::size_t begun = rowsBegun_;
    // Reset before any row runs, so when a row throws, the next Tick starts a new frame from row
    // 0.
    rowsBegun_ = 0;
    // After BeginTick the clock already stands in this frame, and `dt` is ignored here. A negative
    // `dt` counts as 0.
    if (!begun) clock_.BeginFrame(dt < 0 ? 0 : dt);
    for (std::size_t i = begun; i < kFramePhaseCount; ++i) RunPhase(kFrameTable[i]);
    lifecycle_.Compact();
    routines_.Compact();
}

void Runtime::RunPhase(const FramePhaseRow& row) {
    switch (row.phase) {
        case FramePhase::Scenes:
            scenes_.ProcessPending();
            break;
        case FramePhase::Starts:
            lifecycle_.RunStarts();
            break;
        case FramePhase::FixedStep:
            RunFixedSteps(row);
            return;  // its hooks run once per step
        case FramePhase::Routines:
            routines_.Step(clock_.frameCount(), errors_);
            break;
        case FramePhase::Destroys:
            lifecycle_.RunDestroys();
            break;
        // The remaining phases have no work of their own here: a component pass if the row names a
        // hook, then the module hooks.
        default:
            if (row.componentHook) lifecycle_.RunPass(row.componentHook, row.componentHookName);
            break;
    }
    hooks_.Run(row.phase, errors_);
}

// Fixed steps catch up with the scaled time, each with deltaTime equal to the step.
void Runtime::RunFixedSteps(const FramePhaseRow& row) {
    float step = clock_.fixedDeltaTime();
    if (step <= 0) return;
    float frameDelta = clock_.deltaTime();
    // The remainder carries over between frames. With a step of 0.02 and a frame of 0.05, two
    // steps run and about 0.01 is left for the next frame.
    fixedAccumulator_ += frameDelta;
    int steps = 0;
    while (fixedAccumulator_ >= step && steps < kMaxFixedStepsPerFrame) {
        clock_.OverrideDelta(step);
        lifecycle_.RunPass(row.componentHook, row.componentHookName);
        hooks_.Run(row.phase, errors_);
        fixedAccumulator_ -= step;
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;  // too far behind: drop the debt
    // Later rows of the frame must see the frame's own delta again, not the fixed step.
    clock_.OverrideDelta(frameDelta);
}

// Depth first, an object's components before its children. An object that is skipped takes its
// whole subtree with it. A visit that returns false sets `stop`, which ends every level of the
// walk. The loops index and read the size afresh, so a visit that appends components or children
// does not break them.
void Runtime::ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const {
    bool stop = false;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (stop || o.IsDestroyRequested()) return;
        if (!includeInactive && !o.activeSelf()) return;
        for (std::size_t i = 0; i < o.components().size() && !stop; ++i) {
            Component* c = o.components()[i].get();
            if (!c->IsDestroyRequested() && !visit(c)) stop = true;
        }
        for (std::size_t i = 0; i < o.children().size() && !stop; ++i) walk(*o.children()[i]);
    };
    const auto& scenes = scenes_.All();
    for (std::size_t s = 0; s < scenes.size() && !stop; ++s) {
        if (scenes[s]->hidden) continue;
        for (std::size_t i = 0; i < scenes[s]->roots().size() && !stop; ++i) walk(*scenes[s]->roots()[i]);
    }
}

// ---------------------------------------------------------------- cloning

GameObject* Runtime::Instantiate(const GameObject& original, GameObject* parent) {
    if (!cloner_)
        throw MissingObjectError("cannot clone " + original.Path() +
                                 ": this runtime has no component cloner (Content::Install gives it one)");
    std::vector<std::pair<const Object*, Object*>> map;
    std::vector<std::pair<Component*, const Component*>> pairs;
    // Without a parent or an active scene, a scene named "Default" is created to hold the clone.
    Scene& scene = parent ? *parent->scene_ : (ActiveScene() ? *ActiveScene() : CreateScene("Default"));

    std::function<GameObject*(const GameObject&, GameObject*)> cloneTree = [&](const GameObject& src,
                                                                               GameObject* into) {
        auto object = std::unique_ptr<GameObject>(new GameObject());
        GameObject* raw = object.get();
        raw->name_ = src.name_;
        raw->tag_ = src.tag_;
        raw->activeSelf_ = src.activeSelf_;
        // Dormant until Activate below, when the whole tree is built and its fields are filled in.
        raw->dormant_ = true;
        raw->scene_ = &scene;
        raw->parent_ = into;
        raw->RefreshActiveInHierarchy();
        if (into)
            into->children_.push_back(std::move(object));
        else
            scene.roots_.push_back(std::move(object));
        // Objects and components both go into the map, so a field that refers to either can be
        // redirected to its copy.
        map.emplace_back(&src, raw);
        for (auto& comp : src.components_) {
            // Every component, transforms too, is made by its registered type and its fields are
            // copied through its field list below, once the whole tree exists to remap references.
            std::unique_ptr<Component> copy = cloner_->CreateLike(*comp);
            copy->enabled_ = comp->enabled_;
            // The enabled state is copied but the lifecycle flags are not: the original's hooks
            // have not run on the copy.
            copy->awake_ = copy->started_ = copy->enabledCalled_ = false;
            copy->gameObject_ = raw;
            if (!raw->transform_)
                if (auto* t = dynamic_cast<Transform*>(copy.get())) raw->transform_ = t;
            map.emplace_back(comp.get(), copy.get());
            pairs.emplace_back(copy.get(), comp.get());
            raw->components_.push_back(std::move(copy));
        }
        for (auto& child : src.children_) cloneTree(*child, raw);
        return raw;
    };
    GameObject* root = cloneTree(original, parent);
    // A reference into the cloned tree becomes its counterpart in the clone; anything outside it,
    // or null, is returned unchanged and so stays shared with the original.
    auto remap = [&](Object* o) -> Object* {
        for (auto& [from, to] : map)
            if (from == o) return to;
        return o;
    };
    ObjectRemap remapper = remap;
    for (auto& [dst, src] : pairs) cloner_->CopyFields(*dst, *src, remapper);
    // Last, so that waking the clone finds every field copied and every internal reference
    // remapped.
    Activate(*root);
    return root;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
    return Runtime::Current().Instantiate(original, parent);
}

// ---------------------------------------------------------------- facades

namespace SceneManager {
void LoadScene(const std::string& pathOrName, LoadSceneMode mode) {
    Runtime::Current().LoadScene(pathOrName, mode);
}
void UnloadSceneAsync(const std::string& pathOrName) {
    Runtime::Current().UnloadSceneAsync(pathOrName);
}
Event<SceneHandle, LoadSceneMode>& sceneLoaded() {
    return Runtime::Current().sceneLoaded;
}
}  // namespace SceneManager

}  // namespace Engine
