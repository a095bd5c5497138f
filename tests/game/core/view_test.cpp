/*
 * Exercises the binding between views and models, then the pointer relay of InputView. In the
 * first half a bound view listens to its model's OnChanged, and the counting views record the
 * model given to each Sync, so a test can compare the whole history as one vector. In the second
 * half pointer events go through the input queue and a fake raycaster that decides what lies under
 * the pointer, and the relay's callbacks append texts such as "down(0)" to one list. Both fixtures
 * own a Runtime and a scene; the tests tick the runtime to process queued input and requested
 * destruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/InputEvents.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/core/IViewable.h"
#include "game/core/InputView.h"
#include "game/core/View.h"
#include "tests/engine/input/FakeRaycaster.h"

using Engine::GameObject;
using Engine::PointerEventData;
using Engine::Runtime;
using Engine::Scene;

// Both a scene component and a source of notifications, so a view can find it by searching the
// scene and is also told of its changes.
class ScoreModel : public Engine::Component, public IViewable {
  public:
    // Raises the notification by hand. The model has no data of its own, so a test decides exactly
    // how often its views are told.
    void Change() { OnChanged.Invoke(); }
};

// A model that announces nothing: its views render once, at binding.
class PlainModel : public Engine::Component {};

// A model that is not a scene component at all.
class Purse : public IViewable {};

// Records each model handed to Sync, null included, in call order, so the length of the vector is
// the number of syncs.
template <class T>
class CountingView : public View<T> {
  public:
    std::vector<T*> synced;
    void Sync(T* model) override { synced.push_back(model); }
    // An engine object is held through a handle with get(), any other model as a plain pointer.
    // The choice is made at compile time because the get() branch would not compile for Purse. The
    // this-> is needed since target belongs to a base class that depends on T.
    T* Target() const {
        if constexpr (std::is_base_of_v<Engine::Object, T>)
            return this->target.get();
        else
            return this->target;
    }
};
class ScoreView : public CountingView<ScoreModel> {};
class PlainView : public CountingView<PlainModel> {};
class PurseView : public CountingView<Purse> {};
class Panel : public View<> {};

class ViewTest : public ::testing::Test {
  protected:
    // Gives each component an object of its own, so deactivating or destroying one leaves the
    // others alone. The name matters too: it appears in the error text of a failed AutoBind.
    template <class T>
    T* Make(const std::string& name) {
        return GameObject::Create(name, scene)->AddComponent<T>();
    }
    // Must stay declared before scene, whose initializer calls it: members are built in the order
    // of their declaration.
    Runtime rt;
    Scene* scene = &rt.CreateScene("S");
};

TEST_F(ViewTest, SyncsOnceAtBindingAndOnEveryChangeOfAViewableModel) {
    auto* model = Make<ScoreModel>("Model");
    auto* view = Make<ScoreView>("View");
    view->Bind(model);
    for (int i = 0; i < 3; ++i) model->Change();
    // One sync at binding plus one for each of the three changes makes four entries, all for the
    // same model.
    EXPECT_EQ(view->synced, std::vector<ScoreModel*>(4, model));
    EXPECT_EQ(view->Target(), model);
}

TEST_F(ViewTest, AModelWithoutNotificationsRendersOnlyAtBinding) {
    auto* model = Make<PlainModel>("Model");
    auto* view = Make<PlainView>("View");
    ASSERT_TRUE(view->TryAutoBind());
    // A frame passes to show that the view does not poll its model: there is still one entry
    // afterwards.
    rt.Tick(0.1f);
    EXPECT_EQ(view->synced, std::vector<PlainModel*>{model});
}

TEST_F(ViewTest, BindingToNoModelSyncsWithNone) {
    auto* view = Make<ScoreView>("View");
    view->Bind(nullptr);
    // One entry that holds null: Sync runs even when there is no model, so an override has to
    // accept nullptr.
    EXPECT_EQ(view->synced, std::vector<ScoreModel*>{nullptr});
}

TEST_F(ViewTest, ModelsOutsideScenesBindToo) {
    Purse purse;
    auto* view = Make<PurseView>("View");
    view->Bind(&purse);
    purse.OnChanged.Invoke();
    EXPECT_EQ(view->synced, std::vector<Purse*>(2, &purse));
    EXPECT_EQ(view->Target(), &purse);
}

TEST_F(ViewTest, RebindingKeepsTheFirstModelsSubscription) {
    auto* first = Make<ScoreModel>("First");
    auto* second = Make<ScoreModel>("Second");
    auto* view = Make<ScoreView>("View");
    view->Bind(first);
    view->Bind(second);
    first->Change();
    second->Change();
    // Binding again adds a subscription and leaves the earlier one in place. A change of the first
    // model therefore still syncs, and it passes that first model, not the current target. The
    // entries are the two bindings followed by the two changes.
    EXPECT_EQ(view->synced, (std::vector<ScoreModel*>{first, second, first, second}));
    EXPECT_EQ(view->Target(), second);
}

TEST_F(ViewTest, ADestroyedViewIsNotCalledAnymore) {
    auto* model = Make<ScoreModel>("Model");
    auto* view = Make<ScoreView>("View");
    view->Bind(model);
    Engine::Destroy(view->gameObject());
    rt.Tick(0.1f);
    model->Change();  // would touch freed memory (ASan) if the handler were still called
    // The view was the sole subscriber, so a count of 0 shows that its handler has left the list
    // and was not merely skipped.
    EXPECT_EQ(model->OnChanged.Count(), 0u);
}

TEST_F(ViewTest, AutoBindFindsOnlyActiveModelsAndNamesTheViewWhenThereIsNone) {
    auto* hidden = Make<ScoreModel>("Hidden");
    hidden->gameObject()->SetActive(false);
    auto* view = Make<ScoreView>("Hud");
    // The two forms differ in how they report a missing model: TryAutoBind returns false and
    // leaves the view unsynced, while AutoBind throws.
    EXPECT_FALSE(view->TryAutoBind());
    EXPECT_TRUE(view->synced.empty());
    try {
        view->AutoBind();
        FAIL() << "no error";
    } catch (const Engine::MissingObjectError& e) {
        // The text is built from the object's name, the view class and the model class, in that
        // order.
        EXPECT_STREQ(e.what(), "Hud (ScoreView) did not find a ScoreModel in scene");
    }
    hidden->gameObject()->SetActive(true);
    view->AutoBind();
    EXPECT_EQ(view->synced, std::vector<ScoreModel*>{hidden});
}

// Open() follows the calls to Show and Hide, not the active state of the object. Show and Hide
// also switch the object and notify their handlers.
TEST_F(ViewTest, ShowAndHideSwitchTheObjectAndNotifyEveryTime) {
    auto* panel = Make<Panel>("Panel");
    int shows = 0, hides = 0;
    panel->OnShow.Add([&] { ++shows; });
    panel->OnHide.Add([&] { ++hides; });
    EXPECT_FALSE(panel->Open());  // though its object is active
    panel->Show();
    // Showing a panel that is already open notifies again, so OnShow handlers have to cope with
    // repeated calls.
    panel->Show();
    EXPECT_EQ(shows, 2);
    EXPECT_TRUE(panel->Open());
    panel->Hide();
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(panel->Open());
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    panel->Show(true);
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    EXPECT_EQ(shows, 3);
}

TEST_F(ViewTest, AHiddenViewKeepsItsBinding) {
    auto* model = Make<ScoreModel>("Model");
    auto* view = Make<ScoreView>("View");
    view->Bind(model);
    view->Hide();
    model->Change();
    // One sync at binding and one for the change made while hidden: deactivating the object does
    // not end the subscription.
    EXPECT_EQ(view->synced.size(), 2u);
}

// ---------------------------------------------------------------- InputView

class InputViewTest : public ::testing::Test {
  protected:
    // Lays out overlapping rectangles on a screen 300 wide: the widget covers x 0 to 200, its
    // child 100 to 150 and an unrelated object 150 to 200. The larger last argument lies in front,
    // so the widget itself is topmost only below x 100.
    void SetUp() override {
        Engine::Screen::Set(300, 100, 96);
        widget = GameObject::Create("Widget", scene);
        relay = widget->AddComponent<InputView>();
        auto* child = GameObject::Create("Child", scene);
        child->SetParent(widget);
        auto* front = GameObject::Create("Front", scene);
        rays.Add(widget, {0, 0, 200, 100}, 1);
        rays.Add(child, {100, 0, 50, 100}, 2);
        rays.Add(front, {150, 0, 50, 100}, 3);
        // The six lists have the same type, so one loop can attach a recorder to each; the label
        // is found by comparing addresses.
        for (auto* list : {&relay->OnBeginDrag, &relay->OnDrag, &relay->OnEndDrag, &relay->OnPointerClick,
                           &relay->OnPointerDown, &relay->OnPointerUp}) {
            std::string kind = list == &relay->OnBeginDrag      ? "begin"
                               : list == &relay->OnDrag         ? "drag"
                               : list == &relay->OnEndDrag      ? "end"
                               : list == &relay->OnPointerClick ? "click"
                               : list == &relay->OnPointerDown  ? "down"
                                                                : "up";
            // The label is captured by value because the string dies with this pass of the loop,
            // while the handler stays in the list.
            list->Add([this, kind](PointerEventData& e) {
                relayed.push_back(kind + "(" + std::to_string(e.pointerId) + ")");
            });
        }
    }
    // Where the primary pointer is: over the widget itself, its child, an object in front, or
    // nothing at all (screen x 50, 120, 170, 250).
    enum Where { OnWidget, OnChild, OnFront, Outside };
    // Moves the primary pointer through the queue and ticks, so that the relay's hover check sees
    // the new place. The event data later given to a handler carries just a pointer id and has no
    // part in hovering.
    void PointAt(Where where) {
        // Indexed by Where, so the order has to match the enumerators.
        const float x[] = {50, 120, 170, 250};
        Engine::Input::QueuePointer({0, Engine::Input::PointerPhase::Move, {x[where], 50}});
        rt.Tick(0.02f);
    }

    Runtime rt;
    Scene* scene = &rt.CreateScene("S");
    FakeRaycaster rays;
    GameObject* widget = nullptr;
    InputView* relay = nullptr;
    std::vector<std::string> relayed;
};

TEST_F(InputViewTest, AcceptanceOfEachNotification) {
    enum Kind { Begin, Drag, End, Click, Down, Up };
    struct Step {
        Kind kind;
        int pointer;
        Where where;
    };
    // The relayed texts are the notifications that got through. The last two fields are the
    // relay's state after the final step; pointerID keeps the id of the last accepted drag even
    // when that drag has ended.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> relayed;
        bool dragging;
        int pointerID;
    };
    // An end is matched by pointer id alone: id 0 passes without a begin because pointerID starts
    // at 0, while id 4 does not match. In the takeover case pointer 1 sets pointerID to 1, the
    // begin and end of pointer 2 change nothing, and the drag and end of pointer 1 still pass.
    const std::vector<Case> cases = {
        {"drag over the widget",
         {{Begin, 3, OnWidget}, {Drag, 3, OnWidget}, {End, 3, OnWidget}},
         {"begin(3)", "drag(3)", "end(3)"},
         false,
         3},
        {"begin over a child is dropped, and so are its drags",
         {{Begin, 3, OnChild}, {Drag, 3, OnWidget}},
         {},
         false,
         0},
        {"begin under an object in front is dropped", {{Begin, 3, OnFront}}, {}, false, 0},
        {"begin outside is dropped", {{Begin, 3, Outside}}, {}, false, 0},
        {"drag without an accepted begin is dropped", {{Drag, 0, OnWidget}}, {}, false, 0},
        {"drags off the widget are dropped, the end still counts",
         {{Begin, 2, OnWidget},
          {Drag, 2, Outside},
          {Drag, 2, OnChild},
          {Drag, 2, OnWidget},
          {End, 2, Outside}},
         {"begin(2)", "drag(2)", "end(2)"},
         false,
         2},
        {"an end with pointer id 0 is accepted without any begin", {{End, 0, Outside}}, {"end(0)"}, false, 0},
        {"an end of another pointer is dropped", {{End, 4, OnWidget}}, {}, false, 0},
        {"a second pointer cannot take over a drag",
         {{Begin, 1, OnWidget},
          {Begin, 2, OnWidget},
          {End, 2, OnWidget},
          {Drag, 1, OnWidget},
          {End, 1, OnWidget}},
         {"begin(1)", "drag(1)", "end(1)"},
         false,
         1},
        {"a drag stays open until its end",
         {{Begin, 5, OnWidget}, {Drag, 5, Outside}},
         {"begin(5)"},
         true,
         5},
        {"click, down and up need hovering",
         {{Click, 0, OnWidget},
          {Down, 0, OnWidget},
          {Up, 0, OnWidget},
          {Click, 0, OnChild},
          {Down, 0, OnFront},
          {Up, 0, Outside}},
         {"click(0)", "down(0)", "up(0)"},
         false,
         0},
    };
    for (const Case& c : cases) {
        // The cases share one relay, which keeps its pointerID after a drag. Without this reset
        // the case that ends with id 0 would start from the 2 left by the case before it, and its
        // end would be dropped.
        relay->isDragging = false;
        relay->pointerID = 0;
        relayed.clear();
        for (const Step& s : c.steps) {
            PointAt(s.where);
            PointerEventData e;
            e.pointerId = s.pointer;
            // Called as the event system calls a widget's handlers.
            auto* handlers = static_cast<Engine::Component*>(relay);
            // On the relay itself these names are the handler lists that SetUp fills. The cast
            // across to an interface reaches the method of the same name.
            switch (s.kind) {
                case Begin:
                    dynamic_cast<Engine::IBeginDragHandler*>(handlers)->OnBeginDrag(e);
                    break;
                case Drag:
                    dynamic_cast<Engine::IDragHandler*>(handlers)->OnDrag(e);
                    break;
                case End:
                    dynamic_cast<Engine::IEndDragHandler*>(handlers)->OnEndDrag(e);
                    break;
                case Click:
                    dynamic_cast<Engine::IPointerClickHandler*>(handlers)->OnPointerClick(e);
                    break;
                case Down:
                    dynamic_cast<Engine::IPointerDownHandler*>(handlers)->OnPointerDown(e);
                    break;
                case Up:
                    dynamic_cast<Engine::IPointerUpHandler*>(handlers)->OnPointerUp(e);
                    break;
            }
        }
        EXPECT_EQ(relayed, c.relayed) << c.name;
        EXPECT_EQ(relay->isDragging, c.dragging) << c.name;
        EXPECT_EQ(relay->pointerID, c.pointerID) << c.name;
    }
}

TEST_F(InputViewTest, HoveringIsCastAfreshOnEveryCall) {
    PointAt(OnWidget);
    // Taken after PointAt, so that casts made while the move was processed are not counted.
    std::size_t before = rays.positions.size();
    EXPECT_TRUE(relay->GetIsPointerHovering());
    EXPECT_TRUE(relay->GetIsPointerHovering());
    // Outside a pointer event no result is reused: two calls add two casts.
    EXPECT_EQ(rays.positions.size(), before + 2);
    PointAt(OnChild);
    EXPECT_FALSE(relay->GetIsPointerHovering());
}

TEST_F(InputViewTest, AClickCallsEveryAppendedHandlerInOrder) {
    std::vector<int> order;
    for (int i = 1; i <= 3; ++i)
        relay->OnPointerClick.Add([&order, i](PointerEventData&) { order.push_back(i); });
    Engine::Input::QueuePointer({0, Engine::Input::PointerPhase::Down, {40, 50}});
    Engine::Input::QueuePointer({0, Engine::Input::PointerPhase::Up, {40, 50}});
    rt.Tick(0.02f);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // The recorder from SetUp is on the click list as well. Up is reported before click, although
    // both come from the same release.
    EXPECT_EQ(relayed, (std::vector<std::string>{"down(0)", "up(0)", "click(0)"}));
}

TEST_F(InputViewTest, ReceivesARealDragFromTheEventSystem) {
    using Engine::Input::PointerPhase;
    Engine::Input::QueuePointer({0, PointerPhase::Down, {20, 50}});
    Engine::Input::QueuePointer({0, PointerPhase::Move, {60, 50}});
    Engine::Input::QueuePointer({0, PointerPhase::Move, {120, 50}});  // over the child: dropped
    Engine::Input::QueuePointer({0, PointerPhase::Move, {80, 50}});
    Engine::Input::QueuePointer({0, PointerPhase::Up, {80, 50}});
    rt.Tick(0.02f);
    // The move from 20 to 60 starts the drag and yields both begin and the first drag. The move to
    // 120 is over the child and yields nothing, and the one to 80 yields the second drag. On
    // release, up comes before end.
    EXPECT_EQ(relayed,
              (std::vector<std::string>{"down(0)", "begin(0)", "drag(0)", "drag(0)", "up(0)", "end(0)"}));
    EXPECT_FALSE(relay->isDragging);
}

TEST_F(InputViewTest, EachPointerEventIsCastOnceForTheEventSystemAndEveryRelay) {
    using Engine::Input::PointerPhase;
    // A second relay on the same widget asks the same question in the same events.
    auto* second = relay->gameObject()->AddComponent<InputView>();
    int secondClicks = 0;
    second->OnPointerClick.Add([&](PointerEventData&) { ++secondClicks; });
    // Counted from here so that only the three events below are measured.
    const std::size_t before = rays.positions.size();
    Engine::Input::QueuePointer({0, PointerPhase::Down, {40, 50}});
    Engine::Input::QueuePointer({0, PointerPhase::Move, {44, 50}});  // under the drag threshold
    Engine::Input::QueuePointer({0, PointerPhase::Up, {44, 50}});
    rt.Tick(0.02f);
    EXPECT_EQ(relayed, (std::vector<std::string>{"down(0)", "up(0)", "click(0)"}));
    EXPECT_EQ(secondClicks, 1);
    // Down and up cast once each (the move casts nothing: no drag began); before, the event
    // system and each relay's down, up and click cast of their own: 2 + 2 x 3.
    EXPECT_EQ(rays.positions.size(), before + 2);
}

TEST(InputViewType, IsRegisteredWithItsStateFields) {
    const Engine::TypeInfo* info = Engine::TypeRegistry::Get().Find("InputView");
    ASSERT_NE(info, nullptr);
    // Pins the exact number and order of the registered fields, so registering another one means
    // updating this test. The assertion also guards the indexing below.
    ASSERT_EQ(info->fields.size(), 2u);
    EXPECT_EQ(info->fields[0].name, "isDragging");
    EXPECT_EQ(info->fields[1].name, "pointerID");
}
