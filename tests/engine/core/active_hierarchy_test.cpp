// activeInHierarchy is kept up to date as objects are activated, deactivated and moved, instead of
// a walk up the parents on every call. After each step of a game's kind of sequence, every object
// must say what the walk says.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

using namespace Engine;

namespace {

// The reference answer: the object's own flag and that of each ancestor must be on, and one that
// is off anywhere up the chain decides. It reads only activeSelf and parent, so it does not depend
// on the value under test.
bool Walked(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

// Checks the object and then its whole subtree, so calling it on the roots covers everything.
void ExpectAll(const GameObject& o, const std::string& step) {
    EXPECT_EQ(o.activeInHierarchy(), Walked(o)) << step << ": " << o.Path();
    for (auto& c : o.children()) ExpectAll(*c, step);
}

}  // namespace

TEST(ActiveInHierarchy, FollowsActivationAndReparentingDownTheTree) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* a = GameObject::Create("A", &s);
    auto* b = GameObject::Create("B", &s);
    auto* c = GameObject::Create("C", &s);
    auto* d = GameObject::Create("D", &s);
    auto* e = GameObject::Create("E", &s);
    // Builds the chain A/B/C/D and leaves E as a second root.
    b->SetParent(a);
    c->SetParent(b);
    d->SetParent(c);
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The order matters, as each step starts from the state the previous one left. When E,
    // switched off, takes C, both C and D must turn inactive although their own flags are on.
    const std::vector<Step> steps = {
        {"grandparent off", [&] { a->SetActive(false); }},
        {"middle off under an inactive one", [&] { b->SetActive(false); }},
        {"grandparent on, middle still off", [&] { a->SetActive(true); }},
        {"leaf off", [&] { d->SetActive(false); }},
        {"middle on", [&] { b->SetActive(true); }},
        {"leaf on", [&] { d->SetActive(true); }},
        {"inactive root takes a subtree", [&] { e->SetActive(false), c->SetParent(e); }},
        {"a subtree under an inactive root goes to the root", [&] { c->SetParent(nullptr); }},
        {"and back under the inactive one", [&] { c->SetParent(e, false); }},
        {"the inactive root joins an active tree", [&] { e->SetParent(b); }},
        {"the root it joined goes off", [&] { a->SetActive(false); }},
        {"everything on", [&] { a->SetActive(true), e->SetActive(true); }},
    };
    for (const Step& step : steps) {
        step.run();
        // Reparenting changes which objects are roots, so they are picked afresh after each step;
        // the others are reached through their parents.
        for (GameObject* root : {a, b, c, d, e})
            if (!root->parent()) ExpectAll(*root, step.name);
    }
}
