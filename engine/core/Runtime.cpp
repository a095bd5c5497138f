#include "engine/core/Runtime.h"

#include <algorithm>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {
Runtime*& CurrentRuntime() {
    static Runtime* current = nullptr;
    return current;
}
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

struct Runtime::RoutineRecord {
    unsigned long long id;
    Ref<Component> host;
    std::vector<EnumeratorPtr> stack;  // the routine at the bottom, the waits it yields above
    long lastStepFrame;
    bool finished = false;
};

Runtime::Runtime() : previous_(CurrentRuntime()) {
    CurrentRuntime() = this;
}

Runtime::~Runtime() {
    // Scenes go first (their OnDestroy hooks may still use services and the clock).
    while (!scenes_.empty()) UnloadNow(*scenes_.back());
    templateScene_.reset();
    routines_.clear();
    routineById_.clear();
    components_.clear();
    services_.clear();
    if (CurrentRuntime() == this) CurrentRuntime() = previous_;
}

Runtime& Runtime::Current() {
    if (!CurrentRuntime()) throw MissingObjectError("no engine runtime is running");
    return *CurrentRuntime();
}

Runtime* Runtime::TryCurrent() {
    return CurrentRuntime();
}

// ---------------------------------------------------------------- frame

void Runtime::Tick(float dt) {
    if (dt < 0) dt = 0;
    ++frameCount_;
    unscaledDeltaTime = dt;
    deltaTime = dt * timeScale;
    unscaledTime += dt;
    time += deltaTime;
    inFrame_ = true;

    ProcessPendingScenes();
    RunStarts();
    RunHooks(FramePhase::Input);

    fixedAccumulator_ += deltaTime;
    int steps = 0;
    if (fixedDeltaTime > 0) {
        float frameDelta = deltaTime;
        while (fixedAccumulator_ >= fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
            deltaTime = fixedDeltaTime;
            CallOnEachActive(&Component::FixedUpdate);
            RunHooks(FramePhase::FixedStep);
            fixedAccumulator_ -= fixedDeltaTime;
            ++steps;
        }
        if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;  // too far behind: drop the debt
        deltaTime = frameDelta;
    }

    CallOnEachActive(&Component::Update);
    StepRoutines();
    RunHooks(FramePhase::Animation);
    CallOnEachActive(&Component::LateUpdate);
    CallOnEachActive(&Component::OnGUI);
    RunHooks(FramePhase::Gui);
    RunHooks(FramePhase::Render);
    RunHooks(FramePhase::EndOfFrame);
    RunDestroys();
    Compact();
    inFrame_ = false;
}

void Runtime::CallOnEachActive(void (Component::*hook)()) {
    std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i].get();
        if (!c || c->IsDestroyRequested() || !c->started_ || !c->isActiveAndEnabled()) continue;
        if (c->gameObject()->scene() && c->gameObject()->scene()->hidden) continue;
        (c->*hook)();
    }
}

void Runtime::RunHooks(FramePhase phase) {
    auto it = hooks_.find(phase);
    if (it == hooks_.end()) return;
    auto snapshot = it->second;
    for (auto& [token, hook] : snapshot) hook();
}

EventToken Runtime::AddHook(FramePhase phase, std::function<void()> hook) {
    hooks_[phase].emplace_back(nextHook_, std::move(hook));
    return nextHook_++;
}

void Runtime::RemoveHook(FramePhase phase, EventToken token) {
    auto& list = hooks_[phase];
    std::erase_if(list, [&](auto& entry) { return entry.first == token; });
}

void Runtime::RunStarts() {
    for (;;) {
        auto pending = std::move(pendingStarts_);
        pendingStarts_.clear();
        bool progressed = false;
        std::vector<Ref<Component>> waiting;
        for (auto& ref : pending) {
            Component* c = ref.get();
            if (!c || c->started_ || c->IsDestroyRequested()) continue;
            if (!c->isActiveAndEnabled() || (c->gameObject()->scene() && c->gameObject()->scene()->hidden)) {
                waiting.push_back(ref);
                continue;
            }
            c->started_ = true;
            progressed = true;
            c->Start();
        }
        waiting.insert(waiting.end(), pendingStarts_.begin(), pendingStarts_.end());
        pendingStarts_ = std::move(waiting);
        if (!progressed) break;
    }
}

void Runtime::Compact() {
    std::erase_if(components_, [](const Ref<Component>& r) { return !r; });
    std::erase_if(routines_, [this](const std::unique_ptr<RoutineRecord>& r) {
        if (r->finished) routineById_.erase(r->id);
        return r->finished;
    });
}

// ---------------------------------------------------------------- scenes

void Runtime::RegisterScene(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

void Runtime::LoadScene(const std::string& pathOrName, LoadSceneMode mode) {
    pendingLoads_.push_back({pathOrName, mode});
}

void Runtime::UnloadSceneAsync(const std::string& pathOrName) {
    pendingUnloads_.push_back(pathOrName);
}

void Runtime::ProcessPendingScenes() {
    while (!pendingUnloads_.empty() || !pendingLoads_.empty()) {
        if (!pendingUnloads_.empty()) {
            auto unloads = std::move(pendingUnloads_);
            pendingUnloads_.clear();
            for (auto& name : unloads)
                if (Scene* s = FindSceneByNameOrPath(name)) UnloadNow(*s);
            continue;
        }
        PendingLoad load = pendingLoads_.front();
        pendingLoads_.erase(pendingLoads_.begin());
        LoadNow(load);
    }
}

Scene& Runtime::CreateScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name, name, nextSceneId_++));
    if (!activeScene_) activeScene_ = scenes_.back().get();
    return *scenes_.back();
}

void Runtime::LoadNow(const PendingLoad& load) {
    std::string name = load.pathOrName, path = load.pathOrName;
    SceneBuilder builder;
    if (auto it = builders_.find(load.pathOrName); it != builders_.end()) {
        builder = it->second;
    } else {
        std::string contentPath = resolveScenePath ? resolveScenePath(load.pathOrName) : std::string();
        if (contentPath.empty() || !fileLoader_)
            throw MissingObjectError("Scene '" + load.pathOrName +
                                     "' couldn't be loaded: no scene by that name or path");
        path = contentPath;
        auto slash = contentPath.find_last_of('/');
        std::string file = slash == std::string::npos ? contentPath : contentPath.substr(slash + 1);
        auto dot = file.find_last_of('.');
        name = dot == std::string::npos ? file : file.substr(0, dot);
        builder = [loader = fileLoader_, contentPath](Scene& s) { loader(s, contentPath); };
    }

    if (load.mode == LoadSceneMode::Single) {
        while (!scenes_.empty()) UnloadNow(*scenes_.back());
        activeScene_ = nullptr;
    }
    auto scene = std::make_unique<Scene>(name, path, nextSceneId_++);
    scene->loading = true;
    builder(*scene);  // a failure discards the half-built scene: nothing in it has woken
    scene->loading = false;
    Scene* raw = scene.get();
    scenes_.push_back(std::move(scene));
    if (!activeScene_) activeScene_ = raw;
    for (std::size_t i = 0; i < raw->roots_.size(); ++i) Activate(*raw->roots_[i]);
    sceneLoaded.Invoke(SceneHandle(raw), load.mode);
}

void Runtime::UnloadNow(Scene& scene) {
    // The whole scene is marked destroyed before any hook runs, so a hook that destroys another
    // object of the scene (or looks one up) finds it gone instead of queueing a pointer into memory
    // freed below. Then the hooks, for the whole scene; then it is freed.
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) MarkTreeDestroyRequested(*scene.roots_[i]);
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) SetDisabledTree(*scene.roots_[i]);
    std::function<void(GameObject&)> destroyHooks = [&](GameObject& o) {
        for (std::size_t i = 0; i < o.components_.size(); ++i) RunDestroyHook(*o.components_[i]);
        for (std::size_t i = 0; i < o.children_.size(); ++i) destroyHooks(*o.children_[i]);
    };
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) destroyHooks(*scene.roots_[i]);
    if (activeScene_ == &scene) activeScene_ = nullptr;
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
    if (it != scenes_.end()) {
        auto doomed = std::move(*it);
        scenes_.erase(it);
        doomed.reset();
    }
    if (!activeScene_ && !scenes_.empty()) activeScene_ = scenes_.front().get();
    std::erase_if(components_, [](const Ref<Component>& r) { return !r; });
}

Scene* Runtime::ActiveScene() const {
    return activeScene_;
}

Scene* Runtime::FindScene(unsigned long long id) const {
    for (auto& s : scenes_)
        if (s->id() == id) return s.get();
    return nullptr;
}

Scene* Runtime::FindSceneByNameOrPath(const std::string& nameOrPath) const {
    for (auto& s : scenes_)
        if (s->path() == nameOrPath) return s.get();
    for (auto& s : scenes_)
        if (s->name() == nameOrPath) return s.get();
    return nullptr;
}

Scene& Runtime::TemplateScene() {
    if (!templateScene_) {
        templateScene_ = std::make_unique<Scene>("(templates)", "(templates)", nextSceneId_++);
        templateScene_->hidden = true;
        templateScene_->loading = true;  // template objects never wake
    }
    return *templateScene_;
}

// ---------------------------------------------------------------- lifecycle

void Runtime::Activate(GameObject& root) {
    std::function<void(GameObject&)> clear = [&](GameObject& o) {
        o.dormant_ = false;
        for (auto& c : o.children_) clear(*c);
    };
    clear(root);
    WakeTree(root);
}

void Runtime::WakeTree(GameObject& object) {
    if (object.IsDestroyRequested() || !object.activeInHierarchy()) return;
    if (object.scene_ && object.scene_->hidden) return;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.awake_)
            Wake(c);
        else if (c.enabled_ && !c.enabledCalled_ && !c.IsDestroyRequested() && object.activeInHierarchy()) {
            c.enabledCalled_ = true;
            c.OnEnable();
        }
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) WakeTree(*object.children_[i]);
}

void Runtime::Wake(Component& c) {
    if (c.awake_ || c.IsDestroyRequested()) return;
    c.awake_ = true;
    components_.push_back(Ref<Component>(&c));
    Ref<Component> self(&c);
    c.Awake();
    if (!self || c.IsDestroyRequested()) return;
    if (c.enabled_ && c.gameObject()->activeInHierarchy() && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
    if (self && !c.started_) pendingStarts_.push_back(self);
}

void Runtime::OnComponentAttached(Component& c) {
    GameObject* o = c.gameObject();
    if (o->scene_ && o->scene_->hidden) return;
    if (o->activeInHierarchy()) Wake(c);
}

void Runtime::OnActivationChanged(GameObject& object, bool nowActive) {
    if (nowActive)
        WakeTree(object);
    else
        SetDisabledTree(object);
}

void Runtime::SetDisabledTree(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.enabledCalled_) {
            c.enabledCalled_ = false;
            c.OnDisable();
        }
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) SetDisabledTree(*object.children_[i]);
}

void Runtime::OnEnabledChanged(Component& c) {
    if (!c.gameObject()->activeInHierarchy()) return;
    if (c.enabled_) {
        if (!c.awake_)
            Wake(c);
        else if (!c.enabledCalled_) {
            c.enabledCalled_ = true;
            c.OnEnable();
            if (!c.started_) pendingStarts_.push_back(Ref<Component>(&c));
        }
    } else if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
}

void Runtime::MarkTreeDestroyRequested(GameObject& object) {
    object.MarkDestroyRequested();
    for (auto& c : object.components_) c->MarkDestroyRequested();
    for (auto& child : object.children_) MarkTreeDestroyRequested(*child);
}

void Runtime::RunDestroyHook(Component& c) {
    if (!c.awake_ || c.destroyHookRan_) return;
    c.destroyHookRan_ = true;
    c.OnDestroy();
}

void Runtime::RequestDestroy(Object* object) {
    if (!object || object->IsDestroyRequested()) return;
    if (dynamic_cast<Transform*>(object)) return;  // a transform goes only with its object
    object->MarkDestroyRequested();
    if (auto* go = dynamic_cast<GameObject*>(object)) MarkTreeDestroyRequested(*go);
    pendingDestroys_.push_back({object, object->Life()});
}

void Runtime::RunDestroys() {
    while (!pendingDestroys_.empty()) {
        auto batch = std::move(pendingDestroys_);
        pendingDestroys_.clear();
        // An object freed with its parent or its scene since its request is gone: skip it unread.
        for (auto& [object, life] : batch) {
            if (!life->alive) continue;
            if (auto* go = dynamic_cast<GameObject*>(object))
                FreeObject(*go);
            else if (auto* c = dynamic_cast<Component*>(object)) {
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->OnDisable();
                }
                RunDestroyHook(*c);
                if (!life->alive) continue;
                GameObject* owner = c->gameObject();
                auto& list = owner->components_;
                auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
                if (it != list.end()) {
                    auto doomed = std::move(*it);
                    list.erase(it);
                }
            }
        }
    }
}

void Runtime::FreeObject(GameObject& object) {
    auto life = object.Life();
    if (object.activeInHierarchy()) SetDisabledTree(object);
    std::function<void(GameObject&)> destroyHooks = [&](GameObject& o) {
        for (std::size_t i = 0; i < o.components_.size(); ++i) RunDestroyHook(*o.components_[i]);
        for (std::size_t i = 0; i < o.children_.size(); ++i) destroyHooks(*o.children_[i]);
    };
    destroyHooks(object);
    if (!life->alive) return;
    auto& list = object.parent_ ? object.parent_->children_ : object.scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (it != list.end()) {
        auto doomed = std::move(*it);
        list.erase(it);
    }
}

void Runtime::ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const {
    bool stop = false;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (stop || o.IsDestroyRequested()) return;
        if (!includeInactive && !o.activeSelf()) return;
        for (std::size_t i = 0; i < o.components_.size() && !stop; ++i) {
            Component* c = o.components_[i].get();
            if (!c->IsDestroyRequested() && !visit(c)) stop = true;
        }
        for (std::size_t i = 0; i < o.children_.size() && !stop; ++i) walk(*o.children_[i]);
    };
    for (std::size_t s = 0; s < scenes_.size() && !stop; ++s) {
        if (scenes_[s]->hidden) continue;
        for (std::size_t i = 0; i < scenes_[s]->roots_.size() && !stop; ++i) walk(*scenes_[s]->roots_[i]);
    }
}

// ---------------------------------------------------------------- cloning

GameObject* Runtime::Instantiate(const GameObject& original, GameObject* parent) {
    std::vector<std::pair<const Object*, Object*>> map;
    std::vector<std::pair<Component*, const Component*>> pairs;
    Scene& scene = parent ? *parent->scene_ : (activeScene_ ? *activeScene_ : CreateScene("Default"));

    std::function<GameObject*(const GameObject&, GameObject*)> cloneTree = [&](const GameObject& src,
                                                                               GameObject* into) {
        auto object = std::unique_ptr<GameObject>(new GameObject());
        GameObject* raw = object.get();
        raw->name_ = src.name_;
        raw->tag_ = src.tag_;
        raw->activeSelf_ = src.activeSelf_;
        raw->dormant_ = true;
        raw->scene_ = &scene;
        raw->parent_ = into;
        if (into)
            into->children_.push_back(std::move(object));
        else
            scene.roots_.push_back(std::move(object));
        map.emplace_back(&src, raw);
        for (auto& comp : src.components_) {
            std::unique_ptr<Component> copy;
            if (auto* t = dynamic_cast<const Transform*>(comp.get())) {
                Transform* tt = nullptr;
                if (auto* rt = dynamic_cast<const RectTransform*>(t)) {
                    auto r = std::make_unique<RectTransform>();
                    r->anchorMin = rt->anchorMin;
                    r->anchorMax = rt->anchorMax;
                    r->pivot = rt->pivot;
                    r->anchoredPosition = rt->anchoredPosition;
                    r->sizeDelta = rt->sizeDelta;
                    tt = r.get();
                    copy = std::move(r);
                } else {
                    copy = std::make_unique<Transform>();
                    tt = static_cast<Transform*>(copy.get());
                }
                tt->localPosition = t->localPosition;
                tt->localRotation = t->localRotation;
                tt->localScale = t->localScale;
            } else {
                if (!cloneComponent)
                    throw MissingObjectError("components cannot be cloned: no type registry installed");
                copy = cloneComponent(*comp);
            }
            copy->enabled_ = comp->enabled_;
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
    auto remap = [&](Object* o) -> Object* {
        for (auto& [from, to] : map)
            if (from == o) return to;
        return o;
    };
    for (auto& [dst, src] : pairs)
        if (copyFields) copyFields(*dst, *src, remap);
    Activate(*root);
    return root;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
    return Runtime::Current().Instantiate(original, parent);
}

// ---------------------------------------------------------------- routines

// One step: advance the innermost wait; when it ends, the routine that yielded it resumes in the
// same step; a newly yielded wait is tested right away. Returns false once the routine ended.
bool Runtime::StepRecord(RoutineRecord& r) {
    while (!r.stack.empty()) {
        EnumeratorPtr top = r.stack.back();
        if (!top->MoveNext()) {
            r.stack.pop_back();
            continue;
        }
        EnumeratorPtr next = top->Current();
        if (!next) return true;
        r.stack.push_back(std::move(next));
    }
    return false;
}

RoutineHandle Runtime::StartRoutine(Component& host, EnumeratorPtr routine) {
    if (!routine) return {};
    auto record = std::make_unique<RoutineRecord>();
    record->id = nextRoutineId_++;
    record->host = Ref<Component>(&host);
    record->stack.push_back(std::move(routine));
    record->lastStepFrame = frameCount_;
    RoutineRecord* raw = record.get();
    routines_.push_back(std::move(record));
    routineById_[raw->id] = raw;

    try {
        if (!StepRecord(*raw)) {
            raw->finished = true;
            return {};
        }
    } catch (...) {
        raw->finished = true;
        throw;
    }
    return {raw->finished ? 0 : raw->id};
}

void Runtime::StepRoutines() {
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineRecord& r = *routines_[i];
        if (r.finished || r.lastStepFrame == frameCount_) continue;
        Component* host = r.host.get();
        if (!host || host->IsDestroyRequested()) {
            r.finished = true;
            continue;
        }
        if (!host->gameObject()->activeInHierarchy()) continue;  // paused while its host is inactive
        r.lastStepFrame = frameCount_;
        try {
            if (!StepRecord(r)) r.finished = true;
        } catch (...) {
            r.finished = true;
            throw;
        }
    }
}

void Runtime::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    if (auto it = routineById_.find(handle.id); it != routineById_.end()) it->second->finished = true;
}

void Runtime::StopAllRoutines(const Component& host) {
    for (auto& r : routines_)
        if (r->host.get() == &host) r->finished = true;
}

std::size_t Runtime::RunningRoutineCount() const {
    return std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->finished; });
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
