// A transform keeps the world pose it last worked out and hands it back while nothing it came from
// has changed. These cases change that input in every way a game does between two reads (a field
// written directly, an ancestor moved, reparenting, a parent destroyed and its memory reused) and
// compare every world accessor, bit for bit, with a fresh walk up the chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

using namespace Engine;

namespace {

// The world pose from the local fields alone, in the order the engine multiplies.
struct Walked {
    Matrix4 world;
    Quaternion rotation;
    Vector3 scale;
};
Walked Walk(const Transform& t) {
    const Transform* p = t.parent();
    if (!p) return {t.LocalMatrix(), t.localRotation, t.localScale};
    Walked up = Walk(*p);
    return {up.world * t.LocalMatrix(), up.rotation * t.localRotation, up.scale * t.localScale};
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every world accessor of `t` against the walk; NaN fields compare by their bits.
void ExpectFresh(const Transform& t, const std::string& where) {
    SCOPED_TRACE(where + ": " + t.gameObject()->name());
    Walked w = Walk(t);
    EXPECT_TRUE(SameBits(t.LocalToWorldMatrix(), w.world));
    EXPECT_TRUE(SameBits(t.WorldToLocalMatrix(), glm::inverse(w.world)));
    EXPECT_TRUE(SameBits(t.position(), Vector3(w.world[3])));
    EXPECT_TRUE(SameBits(t.rotation(), w.rotation));
    EXPECT_TRUE(SameBits(t.lossyScale(), w.scale));
    const Vector3 point{0.5f, -2, 3};
    EXPECT_TRUE(SameBits(t.TransformPoint(point), Vector3(w.world * Vector4(point, 1))));
    EXPECT_TRUE(SameBits(t.forward(), w.rotation * Vector3(0, 0, -1)));
}

// Root G, its child P, P's child C (a leaf with a child L of its own), and O elsewhere.
struct Rig {
    Runtime rt;
    Scene* scene = nullptr;
    GameObject *g = nullptr, *p = nullptr, *c = nullptr, *l = nullptr, *o = nullptr;

    GameObject* Make(const std::string& name, GameObject* parent, Vector3 pos, Vector3 euler, Vector3 scale) {
        auto* go = GameObject::Create(name, scene);
        if (parent) go->SetParent(parent, false);
        go->transform()->localPosition = pos;
        go->transform()->SetLocalEulerAngles(euler);
        go->transform()->localScale = scale;
        return go;
    }
    Rig() {
        scene = &rt.CreateScene("S");
        g = Make("G", nullptr, {1, 2, 3}, {10, 20, 30}, {2, 2, 2});
        p = Make("P", g, {-4, 0.5f, 1}, {0, 90, 0}, {1, 3, 0.5f});
        c = Make("C", p, {0.25f, 1, -2}, {45, 0, 15}, {1.5f, 1, 1});
        l = Make("L", c, {0, 0.1f, 0}, {0, 0, 5}, {1, 1, 1});
        o = Make("O", nullptr, {7, -1, 2}, {0, -30, 60}, {0.5f, 0.5f, 4});
    }
    void ReadAll(const std::string& where) {
        for (GameObject* go : {g, p, c, l, o})
            if (go) ExpectFresh(*go->transform(), where);
    }
};

struct Case {
    const char* name;
    std::function<void(Rig&)> change;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const std::vector<Case> kCases = {
    {"own position written", [](Rig& r) { r.c->transform()->localPosition.y += 1; }},
    {"own rotation written",
     [](Rig& r) {
         r.c->transform()->Rotate({0, 10, 0});
     }},
    {"own scale written", [](Rig& r) { r.c->transform()->localScale.z = -2; }},
    {"parent moved", [](Rig& r) { r.p->transform()->localPosition.x = 9; }},
    {"grandparent rotated, parent not read since",
     [](Rig& r) {
         r.g->transform()->localRotation = EulerDegrees({0, 0, 80});
     }},
    {"grandparent scaled",
     [](Rig& r) {
         r.g->transform()->localScale = {1, -1, 1};
     }},
    {"moved by world position",
     [](Rig& r) {
         r.c->transform()->SetPosition({3, 3, 3});
     }},
    {"turned by world rotation",
     [](Rig& r) {
         r.c->transform()->SetRotation(EulerDegrees({5, 6, 7}));
     }},
    {"reparented keeping world", [](Rig& r) { r.c->SetParent(r.o, true); }},
    {"reparented keeping local", [](Rig& r) { r.c->SetParent(r.o, false); }},
    {"moved to the root", [](Rig& r) { r.c->SetParent(nullptr, false); }},
    {"parent moved under another", [](Rig& r) { r.p->SetParent(r.o, false); }},
    {"zero turned negative",
     [](Rig& r) { r.c->transform()->localPosition.x = -0.0f, r.g->transform()->localPosition.x = 0.0f; }},
    {"field set to NaN", [](Rig& r) { r.p->transform()->localPosition.y = kNaN; }},
    {"written to the same value",
     [](Rig& r) { r.p->transform()->localScale = r.p->transform()->localScale; }},
    {"parent destroyed, a new one in its place",
     [](Rig& r) {
         r.c->SetParent(nullptr, false);
         Destroy(r.p);
         r.p = nullptr;
         r.rt.Tick(0.01f);
         // A new object of the same size may take the freed memory: the pointer alone proves nothing.
         r.p = r.Make("P2", r.g, {-4, 0.5f, 1}, {0, 90, 0}, {1, 3, 0.5f});
         r.p->transform()->localPosition.z = 6;
         r.c->SetParent(r.p, false);
     }},
};

}  // namespace

TEST(TransformMemo, EveryReadMatchesAWalkUpTheChainAfterEachKindOfChange) {
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Rig r;
        r.ReadAll("before");
        r.ReadAll("read twice");
        k.change(r);
        // The leaf first: its read has to notice a change two or three levels up by itself.
        if (r.l) ExpectFresh(*r.l->transform(), "leaf after");
        r.ReadAll("after");
        k.change(r);  // the same change again, over a pose already worked out
        r.ReadAll("again");
    }
}

// A read-only scope trusts a pose it has checked once: every change made between two scopes (or
// after a nested scope ends inside an open one) must still be seen by the next scope.
TEST(TransformMemo, EachReadOnlyScopeSeesWhatChangedBeforeIt) {
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Rig r;
        {
            Transform::ReadOnlyScope outer;
            {
                Transform::ReadOnlyScope inner;
                r.ReadAll("inner scope");
            }
            r.ReadAll("outer scope, after the inner one");
        }
        k.change(r);
        {
            Transform::ReadOnlyScope reading;
            if (r.l) ExpectFresh(*r.l->transform(), "leaf in the next scope");
            r.ReadAll("next scope");
        }
        r.ReadAll("no scope");
        k.change(r);
        Transform::ReadOnlyScope reading;
        r.ReadAll("again");
    }
}

TEST(TransformMemo, NaNFieldsGiveWhatTheyWouldUncachedAndRecoverWhenFixed) {
    Rig r;
    r.c->transform()->localRotation.w = kNaN;
    ExpectFresh(*r.l->transform(), "NaN");
    EXPECT_TRUE(std::isnan(r.l->transform()->position().x));
    r.c->transform()->localRotation.w = 1;
    ExpectFresh(*r.l->transform(), "fixed");
    EXPECT_FALSE(std::isnan(r.l->transform()->position().x));
}

TEST(TransformMemo, AChainOfHundredsFollowsItsRoot) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject* root = GameObject::Create("R", &s);
    GameObject* tip = root;
    for (int i = 0; i < 300; ++i) {
        GameObject* next = GameObject::Create("N" + std::to_string(i), &s);
        next->SetParent(tip, false);
        next->transform()->localPosition = {0, 0.01f, 0};
        next->transform()->SetLocalEulerAngles({0, 1, 0});
        tip = next;
    }
    ExpectFresh(*tip->transform(), "first");
    root->transform()->localPosition.x = 5;
    ExpectFresh(*tip->transform(), "root moved");
    tip->parent()->parent()->transform()->localScale = {2, 2, 2};
    ExpectFresh(*tip->transform(), "two up scaled");
}
