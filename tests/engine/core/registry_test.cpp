// The per-type registries: which components Runtime::Enabled<T>() lists as objects and components
// are enabled, disabled, destroyed and unloaded, in which order, and that nothing listed is freed
// (under AddressSanitizer every listed pointer is read).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

using namespace Engine;

namespace {

class Drawable {
  public:
    virtual ~Drawable() = default;
    virtual std::string Label() const = 0;
};

class Named : public Component {
  public:
    std::string label;
};
class Sprite : public Named, public Drawable {  // the interface at a non-zero offset
  public:
    std::string Label() const override { return label; }
};
class Glow : public Sprite {};
class Plain : public Named {};

template <class T>
GameObject* With(Scene& scene, const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = GameObject::Create(name, &scene);
    o->SetActive(false);
    if (parent) o->SetParent(parent);
    o->AddComponent<T>()->label = name;
    o->SetActive(true);
    return o;
}

// Labels of the listed components, each read through its pointer.
template <class T>
std::vector<std::string> Labels(Runtime& rt) {
    std::vector<std::string> out;
    for (T* t : rt.Enabled<T>()) {
        if constexpr (std::is_base_of_v<Named, T>)
            out.push_back(t->label);
        else
            out.push_back(t->Label());
    }
    return out;
}
using Names = std::vector<std::string>;

}  // namespace

TEST(ComponentRegistry, ListsDerivedTypesAndInterfacesInWakeOrder) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    EXPECT_TRUE(rt.Enabled<Sprite>().empty());  // a list made before its members
    With<Sprite>(s, "a");
    With<Plain>(s, "b");
    GameObject* c = With<Glow>(s, "c");
    With<Sprite>(s, "d", c);
    EXPECT_EQ(Labels<Sprite>(rt), (Names{"a", "c", "d"}));
    EXPECT_EQ(Labels<Glow>(rt), (Names{"c"}));  // a list made after its members
    EXPECT_EQ(Labels<Drawable>(rt), (Names{"a", "c", "d"}));
    EXPECT_EQ(Labels<Named>(rt), (Names{"a", "b", "c", "d"}));
    With<Glow>(s, "e");
    EXPECT_EQ(Labels<Drawable>(rt), (Names{"a", "c", "d", "e"}));
    EXPECT_EQ(Labels<Glow>(rt), (Names{"c", "e"}));
}

TEST(ComponentRegistry, FollowsEnableDisableActivationAndDestroy) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject* a = With<Sprite>(s, "a");
    GameObject* b = With<Glow>(s, "b");
    GameObject* child = With<Sprite>(s, "child", b);
    With<Sprite>(s, "z");
    rt.Tick(0.1f);

    a->GetComponent<Sprite>()->SetEnabled(false);
    EXPECT_EQ(Labels<Drawable>(rt), (Names{"b", "child", "z"}));
    b->SetActive(false);  // takes its child along
    EXPECT_EQ(Labels<Drawable>(rt), (Names{"z"}));
    EXPECT_TRUE(rt.Enabled<Glow>().empty());
    a->GetComponent<Sprite>()->SetEnabled(true);
    b->SetActive(true);  // back in their first places
    EXPECT_EQ(Labels<Drawable>(rt), (Names{"a", "b", "child", "z"}));

    Destroy(child->GetComponent<Sprite>());  // gone from the lists at once, freed at frame end
    Destroy(a);
    EXPECT_EQ(Labels<Sprite>(rt), (Names{"b", "z"}));
    rt.Tick(0.1f);
    EXPECT_EQ(Labels<Sprite>(rt), (Names{"b", "z"}));
    EXPECT_EQ(child->GetComponent<Sprite>(), nullptr);
}

TEST(ComponentRegistry, InactiveLoadsTemplatesAndUnloadedScenesAreNotListed) {
    Runtime rt;
    rt.RegisterScene("Level", [](Scene& s) {
        GameObject* shown = GameObject::Create("shown", &s);
        shown->AddComponent<Sprite>()->label = "shown";
        GameObject* closed = GameObject::Create("closed", &s);
        closed->SetActive(false);
        closed->AddComponent<Sprite>()->label = "closed";
    });
    GameObject* stored = GameObject::Create("template", &rt.TemplateScene());
    stored->AddComponent<Sprite>()->label = "template";
    rt.LoadScene("Level", LoadSceneMode::Additive);
    rt.Tick(0.1f);
    EXPECT_EQ(Labels<Sprite>(rt), (Names{"shown"}));
    rt.ActiveScene()->Find("closed")->SetActive(true);  // wakes on first activation
    EXPECT_EQ(Labels<Sprite>(rt), (Names{"shown", "closed"}));

    rt.UnloadSceneAsync("Level");
    rt.Tick(0.1f);
    EXPECT_TRUE(rt.Enabled<Sprite>().empty());
    EXPECT_TRUE(rt.Enabled<Drawable>().empty());
    rt.LoadScene("Level", LoadSceneMode::Single);
    rt.Tick(0.1f);
    EXPECT_EQ(Labels<Drawable>(rt), (Names{"shown"}));
}

// A component that switches others while the frame walks them: the lists stay exact.
TEST(ComponentRegistry, ChangesMadeByHooksAndDestroyHooksKeepTheListsExact) {
    struct Switcher : Component {
        std::vector<Ref<GameObject>> off, gone;
        void Update() override {
            for (auto& o : off)
                if (o) o->SetActive(false);
        }
        void OnDestroy() override {
            for (auto& o : gone)
                if (o) Destroy(o.get());
        }
    };
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject* host = GameObject::Create("host", &s);
    auto* sw = host->AddComponent<Switcher>();
    for (int i = 0; i < 6; ++i) {
        GameObject* o = With<Glow>(s, "g" + std::to_string(i));
        (i % 2 ? sw->off : sw->gone).push_back(Ref<GameObject>(o));
    }
    rt.Tick(0.1f);
    EXPECT_EQ(Labels<Glow>(rt), (Names{"g0", "g2", "g4"}));
    Destroy(host);
    rt.Tick(0.1f);
    EXPECT_TRUE(rt.Enabled<Glow>().empty());
    EXPECT_EQ(s.roots().size(), 3u);  // the three switched off remain
}

// The prefetching pass over a list is the plain loop, whatever the list's length against how far
// ahead it asks (shorter, equal, a step past, many steps), with components that belong to no
// object among them.
TEST(ForEachAhead, VisitsEveryItemOnceInOrder) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    std::vector<std::unique_ptr<Plain>> detached;
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 12u, 13u, 40u}) {
        std::vector<Named*> items;
        for (std::size_t i = 0; i < n; ++i) {
            if (i % 3 == 1) {
                detached.push_back(std::make_unique<Plain>());
                detached.back()->label = "loose" + std::to_string(i);
                items.push_back(detached.back().get());
            } else {
                items.push_back(With<Plain>(s, "o" + std::to_string(i))->GetComponent<Plain>());
            }
        }
        std::vector<Named*> visited;
        ForEachAhead(items, [&](Named* c) { visited.push_back(c); });
        EXPECT_EQ(visited, items) << n << " items";
    }
}

// Asking ahead for a handle's target reads nothing: a handle to a freed component may be asked
// for (AddressSanitizer would report a read of the freed block) and still reads as gone.
TEST(ForEachAhead, AHandleToAFreedTargetMayBeAskedFor) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject* o = With<Plain>(s, "gone");
    Ref<Component> handle(o->GetComponent<Plain>());
    Destroy(o);
    rt.Tick(0.1f);  // freed at the frame's end
    handle.PrefetchTarget();
    EXPECT_EQ(handle.get(), nullptr);
    Ref<Component>().PrefetchTarget();  // and one never set
}
