// The pointer event system: raycasters, and the delivery of one pointer's presses, releases,
// clicks and drags to the handlers of the objects under it.
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/StableSort.h"
#include "engine/input/InputState.h"
#include "engine/input/PointerEvents.h"

namespace Engine {

namespace {

// Raycasters are process-wide: the modules that own them register once, whichever runtime runs.
struct Raycasters {
    std::vector<std::pair<EventToken, EventSystem::Raycaster>> list;
    EventToken last = 0;
    // Buffers kept between casts, so that a cast allocates nothing once they have grown; a cast
    // from inside a raycaster (none does so) gets buffers of its own.
    std::vector<std::pair<EventToken, EventSystem::Raycaster>> snapshot;
    int casting = 0;
};
Raycasters& AllRaycasters() {
    static Raycasters r;
    return r;
}

// The one cast of the pointer event being delivered (see EventSystem::FrontHit).
struct EventCast {
    bool active = false;
    bool cast = false;
    Vector2 position{0, 0};
    std::vector<RaycastResult> hits;
};
EventCast& CurrentEventCast() {
    static EventCast c;
    return c;
}

// Marks the delivery of one pointer event at `position`; events do not nest, but a handler that
// makes the runtime process input would start another, which then gets its own cast.
class EventCastScope {
  public:
    explicit EventCastScope(Vector2 position)
        : savedActive_(CurrentEventCast().active), savedPosition_(CurrentEventCast().position) {
        EventCast& c = CurrentEventCast();
        c.active = true;
        c.cast = false;
        c.position = position;
    }
    ~EventCastScope() {
        // An outer event, if any, casts again on its next question.
        EventCast& c = CurrentEventCast();
        c.active = savedActive_;
        c.position = savedPosition_;
        c.cast = false;
    }
    EventCastScope(const EventCastScope&) = delete;
    EventCastScope& operator=(const EventCastScope&) = delete;

  private:
    bool savedActive_;
    Vector2 savedPosition_;
};

// A platform's usual touch slop is a couple of millimetres; less turns shaky taps into drags.
constexpr float kDragThresholdMillimetres = 2.0f;

bool Usable(const GameObject* o) {
    return o && !o->IsDestroyRequested() && o->activeInHierarchy();
}

bool Usable(const Component* c) {
    return c && !c->IsDestroyRequested() && c->isActiveAndEnabled();
}

template <class I>
bool Handles(const GameObject& o) {
    for (auto& c : o.components())
        if (dynamic_cast<I*>(c.get()) && Usable(c.get())) return true;
    return false;
}

bool HandlesDrag(const GameObject& o) {
    return Handles<IBeginDragHandler>(o) || Handles<IDragHandler>(o) || Handles<IEndDragHandler>(o);
}

// The hit object or its nearest ancestor that takes the notification.
template <class Pred>
GameObject* FindUp(GameObject* o, Pred handles) {
    for (; o; o = o->parent())
        if (handles(*o)) return o;
    return nullptr;
}

// Calls every live handler of `target`. The list is fixed first: a handler may add, remove,
// deactivate or destroy things, and those it stopped are skipped.
template <class I>
void Execute(GameObject* target, PointerEventData& e, void (I::*method)(PointerEventData&)) {
    if (!Usable(target)) return;
    // An object has a handler or two: those go on the stack, any beyond kOnStack on the heap.
    constexpr std::size_t kOnStack = 8;
    std::array<Ref<Component>, kOnStack> first;
    std::size_t count = 0;
    std::vector<Ref<Component>> more;
    for (auto& c : target->components())
        if (dynamic_cast<I*>(c.get())) {
            if (count < kOnStack)
                first[count++] = c.get();
            else
                more.emplace_back(c.get());
        }
    auto call = [&](const Ref<Component>& ref) {
        Component* c = ref.get();
        if (!Usable(c) || !Usable(target)) return;
        (dynamic_cast<I*>(c)->*method)(e);
    };
    for (std::size_t i = 0; i < count; ++i) call(first[i]);
    for (auto& ref : more) call(ref);
}

void Refresh(Input::Internal::PointerTrack& p) {
    p.data.position = p.position;
    p.data.pointerPress = p.press.get();
    p.data.pointerDrag = p.drag.get();
}

void Press(Input::Internal::PointerTrack& p, float now) {
    GameObject* hit = EventSystem::FrontHit(p.position);
    GameObject* down = FindUp(hit, [](const GameObject& o) { return Handles<IPointerDownHandler>(o); });
    GameObject* click = FindUp(hit, [](const GameObject& o) { return Handles<IPointerClickHandler>(o); });
    p.pressed = true;
    p.press = down ? down : click;
    p.drag = FindUp(hit, HandlesDrag);
    p.data.pressPosition = p.position;
    p.data.dragging = false;
    p.data.clickTime = now;
    Refresh(p);
    Execute<IPointerDownHandler>(down, p.data, &IPointerDownHandler::OnPointerDown);
}

void Move(Input::Internal::PointerTrack& p) {
    if (!p.pressed) return;
    GameObject* drag = p.drag.get();
    if (!Usable(drag)) return;
    if (!p.data.dragging) {
        if (glm::length(p.position - p.data.pressPosition) < EventSystem::DragThresholdPixels()) return;
        p.data.dragging = true;
        Execute<IBeginDragHandler>(drag, p.data, &IBeginDragHandler::OnBeginDrag);
        // A drag takes the pointer over from a press on another object: that press ends here,
        // without a click.
        if (GameObject* press = p.press.get(); press && press != drag) {
            Execute<IPointerUpHandler>(press, p.data, &IPointerUpHandler::OnPointerUp);
            p.press = nullptr;
            Refresh(p);
        }
    }
    Execute<IDragHandler>(drag, p.data, &IDragHandler::OnDrag);
}

void Release(Input::Internal::PointerTrack& p) {
    GameObject* hit = EventSystem::FrontHit(p.position);
    GameObject* click = FindUp(hit, [](const GameObject& o) { return Handles<IPointerClickHandler>(o); });
    Ref<GameObject> press = p.press, drag = p.drag;
    bool dragged = p.data.dragging;
    Execute<IPointerUpHandler>(press.get(), p.data, &IPointerUpHandler::OnPointerUp);
    if (!dragged && press && press.get() == click)
        Execute<IPointerClickHandler>(press.get(), p.data, &IPointerClickHandler::OnPointerClick);
    if (dragged) Execute<IEndDragHandler>(drag.get(), p.data, &IEndDragHandler::OnEndDrag);
    p.pressed = false;
    p.press = nullptr;
    p.drag = nullptr;
    p.data.dragging = false;
    Refresh(p);
}

}  // namespace

namespace Input::Internal {

void ProcessPointer(State& state, const RawPointerEvent& raw, float now) {
    Vector2 screen{raw.position.x, static_cast<float>(Screen::height()) - raw.position.y};
    bool known = state.pointers.count(raw.pointerId) > 0;
    PointerTrack& p = state.pointers[raw.pointerId];
    p.data.pointerId = raw.pointerId;
    p.data.delta = known ? screen - p.position : Vector2{0, 0};
    p.position = screen;
    state.lastPointerPosition = screen;
    Refresh(p);
    const EventCastScope cast(screen);

    switch (raw.phase) {
        case PointerPhase::Down:
            if (p.pressed) {
                Move(p);  // a second down without an up: the platform lost the release
                return;
            }
            Press(p, now);
            break;
        case PointerPhase::Move:
            Move(p);
            break;
        case PointerPhase::Up:
            if (!p.pressed) return;
            if (p.data.delta != Vector2{0, 0}) Move(p);
            Release(p);
            break;
    }
}

}  // namespace Input::Internal

namespace EventSystem {

EventToken AddRaycaster(Raycaster raycaster) {
    Raycasters& r = AllRaycasters();
    r.list.emplace_back(++r.last, std::move(raycaster));
    return r.last;
}

void RemoveRaycaster(EventToken token) {
    std::erase_if(AllRaycasters().list, [&](auto& entry) { return entry.first == token; });
}

namespace {

void CastInto(Vector2 screenPosition, std::vector<RaycastResult>& hits) {
    Raycasters& r = AllRaycasters();
    hits.clear();
    std::vector<std::pair<EventToken, Raycaster>> nested;
    // A raycaster may remove itself: walk a copy of the list.
    auto& snapshot = r.casting > 0 ? nested : r.snapshot;
    snapshot = r.list;
    ++r.casting;
    try {
        for (auto& [token, raycaster] : snapshot)
            if (raycaster) raycaster(screenPosition, hits);
    } catch (...) {
        --r.casting;
        throw;
    }
    --r.casting;
    std::erase_if(hits, [](const RaycastResult& h) { return !Usable(h.gameObject); });
    StableSortInPlace(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
        return a.sortOrder > b.sortOrder;
    });
}

GameObject* FirstUsable(const std::vector<RaycastResult>& hits) {
    for (const RaycastResult& h : hits)
        if (Usable(h.gameObject)) return h.gameObject;
    return nullptr;
}

}  // namespace

std::vector<RaycastResult> RaycastAll(Vector2 screenPosition) {
    std::vector<RaycastResult> hits;
    CastInto(screenPosition, hits);
    return hits;
}

GameObject* FrontHit(Vector2 screenPosition) {
    EventCast& c = CurrentEventCast();
    if (c.active && c.position == screenPosition) {
        if (!c.cast) {
            CastInto(screenPosition, c.hits);
            c.cast = true;
        }
        return FirstUsable(c.hits);
    }
    static std::vector<RaycastResult> fresh;
    CastInto(screenPosition, fresh);
    return FirstUsable(fresh);
}

Vector2 PrimaryPointerPosition() {
    const Input::Internal::State* s = Input::Internal::TryCurrent();
    if (!s) return {0, 0};
    for (auto& [id, p] : s->pointers)
        if (p.pressed) return p.position;
    return s->lastPointerPosition;
}

float DragThresholdPixels() {
    return kDragThresholdMillimetres * Screen::dpi() / 25.4f;
}

}  // namespace EventSystem
}  // namespace Engine
