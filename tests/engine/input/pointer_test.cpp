/*
 * Checks how queued pointer events are turned into down, up, click and drag calls on the objects
 * under the pointer. A test registers objects with screen areas in the fake raycaster, queues
 * events in window pixels and ticks the runtime, which casts each position and delivers the calls.
 * Recorder components write what they receive into a shared journal, and the tests compare that
 * journal with the expected order. The journal is reached through a global pointer that is set
 * only while a test runs, so handlers must not be called outside that time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvents.h"
#include "engine/input/PointerEvents.h"
#include "tests/engine/input/FakeRaycaster.h"

using namespace Engine;
using Engine::Input::PointerPhase;

namespace {

// Handlers write through this pointer without a null check. SetUp points it at the fixture's
// journal and TearDown clears it before the journal is destroyed.
std::vector<std::string>* gJournal = nullptr;

// Records every pointer notification as "name.kind(pointer)".
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  public:
    // Holds copies, so an entry keeps the values from the moment of delivery even if the event
    // object changes afterwards. Entry i belongs to this component's own i-th notification.
    std::vector<PointerEventData> events;
    void Note(const char* kind, PointerEventData& e) {
        events.push_back(e);
        gJournal->push_back(name() + "." + kind + "(" + std::to_string(e.pointerId) + ")");
    }
    void OnPointerDown(PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(PointerEventData& e) override { Note("click", e); }
    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnDrag(PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }
};

// Has no down, up or drag handler, which lets a test see how a press behaves on an object that can
// only be clicked. Its journal entry carries no pointer id.
class ClickOnly : public Component, public IPointerClickHandler {
  public:
    void OnPointerClick(PointerEventData&) override { gJournal->push_back(name() + ".click"); }
};

class PointerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The height of 100 makes conversions easy to follow, as window y becomes 100 - y. The
        // density of 96 dpi fixes the drag threshold at about 7.6 pixels.
        Screen::Set(200, 100, 96);
        gJournal = &journal;
        scene = &rt.CreateScene("S");
    }
    void TearDown() override { gJournal = nullptr; }

    // The area is in screen pixels with y upwards, unlike the window pixels that Pointer takes. A
    // higher order lies further in front.
    Recorder* Widget(const std::string& name, Rect area, float order = 0) {
        auto* o = GameObject::Create(name, scene);
        rays.Add(o, area, order);
        return o->AddComponent<Recorder>();
    }
    // Window pixels: y grows downwards from the top edge (the screen is 100 high).
    static void Pointer(PointerPhase phase, float x, float y, int id = 0) {
        Input::QueuePointer({id, phase, {x, y}});
    }
    void Frame() { rt.Tick(0.02f); }

    // Member order matters here. The raycaster registers itself once rt exists and, being declared
    // last, is destroyed first, so it is removed while rt and the journal are still alive.
    std::vector<std::string> journal;
    Runtime rt;
    Scene* scene = nullptr;
    FakeRaycaster rays;
};

TEST_F(PointerTest, WindowPixelsBecomeScreenPixelsFromTheBottom) {
    auto* w = Widget("W", {0, 60, 50, 40});  // the top band of the screen
    Pointer(PointerPhase::Down, 10, 30);
    Frame();
    ASSERT_EQ(journal, std::vector<std::string>{"W.down(0)"});
    // Window y 30 becomes 100 - 30 = 70, which lies inside the band from 60 to 100. The raycaster,
    // the handler and both position queries must agree on the converted value.
    EXPECT_EQ(w->events[0].position, Vector2(10, 70));
    EXPECT_EQ(rays.positions.back(), Vector2(10, 70));
    EXPECT_EQ(EventSystem::PrimaryPointerPosition(), Vector2(10, 70));
    EXPECT_EQ(Input::mousePosition(), Vector3(10, 70, 0));
}

TEST_F(PointerTest, ClickNeedsDownAndUpOnTheSameObject) {
    Widget("A", {0, 0, 100, 100});
    Widget("B", {100, 0, 100, 100});
    struct Case {
        float upX;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {50, {"A.down(0)", "A.up(0)", "A.click(0)"}},
        // Released over B: the press ends on A, nobody clicks. The 50 px move is a drag on A.
        {150, {"A.down(0)", "A.begin(0)", "A.drag(0)", "A.up(0)", "A.end(0)"}},
    };
    for (auto& c : cases) {
        // Both cases use the same widgets and runtime, so the second also shows that the first
        // press left nothing behind.
        journal.clear();
        Pointer(PointerPhase::Down, 50, 50);
        Frame();
        // No Move is queued before the Up. A release at a new position is treated as a movement
        // first, which is why begin and drag appear before up in the second case.
        Pointer(PointerPhase::Up, c.upX, 50);
        Frame();
        EXPECT_EQ(journal, c.expected) << "up at x " << c.upX;
    }
}

TEST_F(PointerTest, PressOnAnObjectWithoutDragHandlersClicksOnlyWhereItWasPressed) {
    auto* a = GameObject::Create("A", scene);
    a->AddComponent<ClickOnly>();
    rays.Add(a, {0, 0, 100, 100});
    Widget("B", {100, 0, 100, 100});
    Pointer(PointerPhase::Down, 50, 50);
    Pointer(PointerPhase::Move, 90, 50);  // far past the threshold, but nothing drags
    // The release is 10 pixels from the press and still on A. Without a drag handler the detour to
    // x 90 starts no drag, so nothing cancels the click.
    Pointer(PointerPhase::Up, 60, 50);
    Frame();
    EXPECT_EQ(journal, std::vector<std::string>{"A.click"});
}

TEST_F(PointerTest, DragStartsAtTheThresholdConvertedWithTheDisplayDensity) {
    Widget("W", {0, 0, 200, 100});
    // Two millimetres: 7.6 px at 96 dpi, 25.2 px at 320 dpi.
    struct Case {
        float dpi, distance;
        bool drags;
    };
    for (Case c : {Case{96, 7, false}, Case{96, 8, true}, Case{320, 24, false}, Case{320, 26, true}}) {
        Screen::Set(200, 100, c.dpi);
        journal.clear();
        Pointer(PointerPhase::Down, 20, 50);
        Frame();
        // The factors 0.6 and 0.8 give a slanted move of exactly the wanted length, since 0.36 +
        // 0.64 = 1. At 8 pixels the parts are 4.8 and 6.4, both below 7.6, so only the
        // straight-line distance can start the drag.
        Pointer(PointerPhase::Move, 20 + c.distance * 0.6f, 50 - c.distance * 0.8f);
        Frame();
        // The release repeats the position of the move, so it adds no further drag entry to the
        // journal.
        Pointer(PointerPhase::Up, 20 + c.distance * 0.6f, 50 - c.distance * 0.8f);
        Frame();
        // A drag and a click exclude each other: once the threshold is passed the press finishes
        // with end instead of click.
        std::vector<std::string> expected =
            c.drags ? std::vector<std::string>{"W.down(0)", "W.begin(0)", "W.drag(0)", "W.up(0)", "W.end(0)"}
                    : std::vector<std::string>{"W.down(0)", "W.up(0)", "W.click(0)"};
        EXPECT_EQ(journal, expected) << c.distance << " px at " << c.dpi << " dpi";
    }
}

TEST_F(PointerTest, DragEventsCarryPositionDeltaAndPressPosition) {
    auto* w = Widget("W", {0, 0, 200, 100});
    Pointer(PointerPhase::Down, 10, 90);
    Pointer(PointerPhase::Move, 30, 90);
    Pointer(PointerPhase::Move, 30, 80);
    Pointer(PointerPhase::Up, 30, 80);
    Frame();
    ASSERT_EQ(journal, (std::vector<std::string>{"W.down(0)", "W.begin(0)", "W.drag(0)", "W.drag(0)",
                                                 "W.up(0)", "W.end(0)"}));
    // Entries 0 to 3 are down, begin, drag and drag. The begin event already carries the movement
    // that crossed the threshold, from x 10 to x 30.
    EXPECT_EQ(w->events[1].delta, Vector2(20, 0));
    EXPECT_TRUE(w->events[1].dragging);
    EXPECT_EQ(w->events[3].position, Vector2(30, 20));
    // Window y goes from 90 to 80, which is 10 to 20 on the screen, so the delta is positive. It
    // counts from the previous event, while the press position stays at (10, 10).
    EXPECT_EQ(w->events[3].delta, Vector2(0, 10));
    EXPECT_EQ(w->events[3].pressPosition, Vector2(10, 10));
    EXPECT_EQ(w->events[3].pointerDrag, w->gameObject());
}

TEST_F(PointerTest, DownGoesToTheFrontMostHitOrItsParents) {
    auto* back = Widget("Back", {0, 0, 200, 100}, 0);
    (void)back;
    auto* parent = GameObject::Create("Panel", scene);
    parent->AddComponent<Recorder>();
    auto* label = GameObject::Create("Label", scene);
    label->SetParent(parent);
    // The label is the front hit at x 50, but only its parent has handlers, so the press climbs to
    // the panel. It does not fall through to Back, which lies behind at the same spot.
    rays.Add(label, {0, 0, 100, 100}, 5);  // in front, with no handler of its own

    Pointer(PointerPhase::Down, 50, 50);
    Pointer(PointerPhase::Up, 50, 50);
    // At x 150 the label's area has ended and Back is the only hit, so this second press goes
    // there.
    Pointer(PointerPhase::Down, 150, 50);
    Pointer(PointerPhase::Up, 150, 50);
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"Panel.down(0)", "Panel.up(0)", "Panel.click(0)",
                                                 "Back.down(0)", "Back.up(0)", "Back.click(0)"}));
}

TEST_F(PointerTest, RaycastAllMergesRaycastersFrontToBack) {
    auto* a = GameObject::Create("A", scene);
    auto* b = GameObject::Create("B", scene);
    auto* c = GameObject::Create("C", scene);
    rays.Add(a, {0, 0, 200, 100}, 1);
    rays.Add(b, {0, 0, 200, 100}, 3);
    // This second raycaster is registered only until the end of the test. Its object must be
    // sorted between those of the first by draw order, 3, 2, 1, and not added after them.
    FakeRaycaster second;
    second.Add(c, {0, 0, 200, 100}, 2);
    // The point (50, 50) is outside this 10 by 10 area, so A is reported once and not twice.
    second.Add(a, {0, 0, 10, 10}, 1);  // only where the position is
    auto hits = EventSystem::RaycastAll({50, 50});
    std::vector<GameObject*> order;
    for (auto& h : hits) order.push_back(h.gameObject);
    EXPECT_EQ(order, (std::vector<GameObject*>{b, c, a}));
}

// Asks the event system what is under the event's position, the way InputView does.
class FrontAsker : public Component, public IPointerDownHandler {
  public:
    std::vector<GameObject*> answers;
    bool hideSelf = false;
    void OnPointerDown(PointerEventData& e) override {
        // Hiding happens before the question is asked, so the object is already inactive when the
        // hits of the current event are looked through.
        if (hideSelf) gameObject()->SetActive(false);
        answers.push_back(EventSystem::FrontHit(e.position));
    }
};

TEST_F(PointerTest, OnePointerEventIsCastOnceForEveryHandler) {
    auto* front = GameObject::Create("Front", scene);
    auto* back = GameObject::Create("Back", scene);
    rays.Add(front, {0, 0, 100, 100}, 2);
    rays.Add(back, {0, 0, 100, 100}, 1);
    auto* first = front->AddComponent<FrontAsker>();
    auto* second = front->AddComponent<FrontAsker>();
    // Window (10, 10) is screen (10, 90), the position that the later direct question repeats.
    Pointer(PointerPhase::Down, 10, 10);
    Frame();
    // The event system's own cast, shared by both handlers.
    EXPECT_EQ(rays.positions.size(), 1u);
    EXPECT_EQ(first->answers, std::vector<GameObject*>{front});
    EXPECT_EQ(second->answers, std::vector<GameObject*>{front});
    // Outside delivery, and at any other position, each question casts afresh.
    EXPECT_EQ(EventSystem::FrontHit({10, 90}), front);
    EXPECT_EQ(EventSystem::FrontHit({150, 90}), nullptr);
    // One cast served the delivery and both handlers. The two direct questions then added one
    // each, the first of them at the same position as the event, so the shared result does not
    // outlive the delivery.
    EXPECT_EQ(rays.positions.size(), 3u);
}

TEST_F(PointerTest, TheSharedCastPassesOverWhatAHandlerHidSinceItWasMade) {
    auto* front = GameObject::Create("Front", scene);
    auto* back = GameObject::Create("Back", scene);
    rays.Add(front, {0, 0, 100, 100}, 2);
    rays.Add(back, {0, 0, 100, 100}, 1);
    auto* asker = front->AddComponent<FrontAsker>();
    asker->hideSelf = true;
    Pointer(PointerPhase::Down, 10, 10);
    Frame();
    // Front was in the cast but has since been deactivated, so the answer moves on to the next
    // hit. The unchanged cast count shows that the stored hits were filtered and no new cast was
    // made.
    EXPECT_EQ(asker->answers, std::vector<GameObject*>{back});
    EXPECT_EQ(rays.positions.size(), 1u);
}

TEST_F(PointerTest, PointersAreTrackedIndependently) {
    Widget("A", {0, 0, 100, 100});
    Widget("B", {100, 0, 100, 100});
    Pointer(PointerPhase::Down, 50, 50, 0);
    Pointer(PointerPhase::Down, 150, 50, 1);
    // The 30 pixel move passes the threshold for pointer 1 alone. Pointer 0 keeps its own press
    // and still gets its click, although its release comes after the other's drag has begun.
    Pointer(PointerPhase::Move, 180, 50, 1);  // finger 1 drags on B
    Pointer(PointerPhase::Up, 50, 50, 0);     // finger 0 still clicks A
    Pointer(PointerPhase::Up, 180, 50, 1);
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"A.down(0)", "B.down(1)", "B.begin(1)", "B.drag(1)",
                                                 "A.up(0)", "A.click(0)", "B.up(1)", "B.end(1)"}));
}

TEST_F(PointerTest, PrimaryPointerIsTheMouseOrTheFirstTouch) {
    Pointer(PointerPhase::Move, 10, 10, 0);
    Frame();
    EXPECT_EQ(EventSystem::PrimaryPointerPosition(), Vector2(10, 90));
    Pointer(PointerPhase::Down, 40, 40, 2);
    Pointer(PointerPhase::Down, 20, 20, 1);
    Frame();
    // Pointer 2 went down earlier in the same frame, but the answer is pointer 1's place: window
    // (20, 20) becomes (20, 80).
    EXPECT_EQ(EventSystem::PrimaryPointerPosition(), Vector2(20, 80));
}

TEST_F(PointerTest, HandlersOfDeactivatedOrDestroyedObjectsAreSkipped) {
    auto* a = Widget("A", {0, 0, 100, 100});
    Pointer(PointerPhase::Down, 50, 50);
    Frame();
    a->gameObject()->SetActive(false);
    // The press began on A, but A is inactive by now, so it receives neither up nor click.
    Pointer(PointerPhase::Up, 50, 50);
    Frame();
    EXPECT_EQ(journal, std::vector<std::string>{"A.down(0)"});

    a->gameObject()->SetActive(true);
    // The interrupted press must not linger: after A is active again a new down starts a normal
    // press, and the 30 pixel move starts its drag.
    Pointer(PointerPhase::Down, 10, 50);
    Pointer(PointerPhase::Move, 40, 50);
    Frame();
    Destroy(a->gameObject());
    Frame();  // freed at the end of this frame
    Pointer(PointerPhase::Move, 60, 50);
    Pointer(PointerPhase::Up, 60, 50);
    Frame();
    // The journal was never cleared, so the first entry is from the earlier press. Nothing follows
    // the drag, because the object is gone before the last move and release.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.down(0)", "A.down(0)", "A.begin(0)", "A.drag(0)"}));
}

// Destroys a sibling handler on the same object during delivery.
class Destroyer : public Component, public IPointerDownHandler {
  public:
    // Set by the test after both components exist. It is only used to request the destruction,
    // during the first down event.
    Component* victim = nullptr;
    void OnPointerDown(PointerEventData&) override {
        gJournal->push_back("destroyer");
        Destroy(victim);
    }
};

TEST_F(PointerTest, AHandlerDestroyedByAnEarlierOneIsNotCalled) {
    // Destroyer is added before Recorder and is called first. With the order reversed the Recorder
    // would note the press before being destroyed.
    auto* o = GameObject::Create("O", scene);
    auto* d = o->AddComponent<Destroyer>();
    d->victim = o->AddComponent<Recorder>();
    rays.Add(o, {0, 0, 200, 100});
    Pointer(PointerPhase::Down, 50, 50);
    Pointer(PointerPhase::Up, 50, 50);
    Frame();
    // The Recorder must get no call after its destruction was requested, even though the release
    // is delivered within the same frame.
    EXPECT_EQ(journal, std::vector<std::string>{"destroyer"});
}

TEST_F(PointerTest, InputQueuedDuringAFrameIsReadInTheNext) {
    Widget("W", {0, 0, 200, 100});
    Pointer(PointerPhase::Down, 50, 50);
    // A step of zero seconds still reads the queue and delivers events, so input does not depend
    // on time passing.
    rt.Tick(0);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(journal.size(), 1u);
    Pointer(PointerPhase::Up, 50, 50);
    EXPECT_TRUE(Input::GetMouseButton(0));  // not before the next input phase
    rt.Tick(0);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // The release frame adds two entries, up and click, to the single down.
    EXPECT_EQ(journal.size(), 3u);
}

}  // namespace
