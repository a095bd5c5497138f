/*
 * Runs a row of progress dots in a small live runtime: the view clones its dots from a template
 * under a parent object, and the first dots up to the finished count have their marker active. A
 * test builds its own Row, sets the dot count and the finished count in one order or the other,
 * and reads back which markers are on. A replaced dot leaves the view's list at once but stays
 * under the parent until the frame ends, so checks on removed objects come after a tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Content.h"
#include "game/progression/screens/ProgressDotView.h"
#include "game/progression/screens/ProgressView.h"
#include "game/progression/screens/ProgressionScreensModule.h"
#include "tests/ModuleSetup.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { RegisterProgressionScreensModule(); });

using Engine::GameObject;

namespace {

// A progress row as a scene would author it: the view, a parent for the dots and a dot template
// whose "Done" child is the finished marker.
struct Row {
    Engine::Runtime runtime;
    ProgressView* view = nullptr;
    GameObject* parent = nullptr;
    GameObject* templateRoot = nullptr;

    Row() {
        Engine::Content::Install(runtime);
        Engine::Scene& templates = runtime.TemplateScene();
        // The template and its marker sit dormant in the template scene, apart from the level. The
        // marker is a child of the template, so a clone brings its own marker along.
        templateRoot = GameObject::CreateDormant("Dot", templates, nullptr, true);
        GameObject* done = GameObject::CreateDormant("Done", templates, templateRoot, true);
        auto* dot = templateRoot->AddComponent<ProgressDotView>();
        dot->finishedObject = done;

        Engine::Scene& scene = runtime.CreateScene("Level");
        GameObject* object = GameObject::Create("Progress", &scene);
        parent = GameObject::Create("Dots", &scene);
        parent->SetParent(object);
        view = object->AddComponent<ProgressView>();
        view->dotParent = parent->transform();
        view->dotTemplate = dot;
        runtime.Tick(0.1f);
    }

    // Reads the marker's own active flag, not whether it is visible, so the answer does not depend
    // on the parent being shown.
    std::vector<bool> Finished() const {
        std::vector<bool> out;
        for (auto& dot : view->Dots()) out.push_back(dot->finishedObject->activeSelf());
        return out;
    }
};

TEST(ProgressView, NewDotsShowTheFinishedCountSetBeforeThem) {
    Row row;
    // The row has no dots yet: the view has to keep the count and apply it to the dots made on the
    // next line.
    row.view->SetNumFinished(2);
    row.view->SetNumDots(5);

    EXPECT_EQ(row.Finished(), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(row.view->NumFinished(), 2);
    ASSERT_EQ(row.parent->children().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Each dot is its own clone, in index order, with its own marker (not the template's).
        GameObject* clone = row.parent->children()[i].get();
        EXPECT_EQ(row.view->Dots()[i]->gameObject(), clone);
        EXPECT_EQ(row.view->Dots()[i]->finishedObject->parent(), clone);
    }
}

struct FinishedCase {
    int dots;
    int finished;
    std::vector<bool> expected;
};

class ProgressViewFinished : public ::testing::TestWithParam<FinishedCase> {};

TEST_P(ProgressViewFinished, MarksTheFirstDotsUpToTheCount) {
    Row row;
    row.view->SetNumDots(GetParam().dots);
    row.view->SetNumFinished(GetParam().finished);
    EXPECT_EQ(row.Finished(), GetParam().expected);
}

// A count past the end marks the whole row (7 of 3 gives three finished), a negative one marks
// none, and a row without dots accepts a count of 2 and stays empty.
INSTANTIATE_TEST_SUITE_P(
    Counts, ProgressViewFinished,
    ::testing::Values(FinishedCase{3, 0, {false, false, false}}, FinishedCase{3, 1, {true, false, false}},
                      FinishedCase{3, 3, {true, true, true}}, FinishedCase{3, 7, {true, true, true}},
                      FinishedCase{3, -1, {false, false, false}}, FinishedCase{0, 2, {}}));

TEST(ProgressView, ANewRowReplacesTheOldDotsAtTheEndOfTheFrame) {
    Row row;
    row.view->SetNumDots(3);
    // A copy of the handles, since the view empties its own list below. After the tick these
    // handles test false, which shows that the dots were destroyed and not merely forgotten.
    auto old = row.view->Dots();
    row.view->SetNumDots(0);
    EXPECT_TRUE(row.view->Dots().empty());
    row.runtime.Tick(0.1f);
    for (auto& dot : old) EXPECT_FALSE(dot);
    EXPECT_TRUE(row.parent->children().empty());

    row.view->SetNumFinished(1);
    row.view->SetNumDots(2);
    row.runtime.Tick(0.1f);
    EXPECT_EQ(row.parent->children().size(), 2u);
    EXPECT_EQ(row.Finished(), (std::vector<bool>{true, false}));
}

TEST(ProgressView, ANegativeDotCountIsRefusedAndChangesNothing) {
    Row row;
    row.view->SetNumDots(2);
    EXPECT_THROW(row.view->SetNumDots(-1), Engine::ArgumentOutOfRangeError);
    EXPECT_EQ(row.view->Dots().size(), 2u);
    // Destruction shows up at the end of a frame, so without this tick a call that threw after
    // discarding the old dots could still pass.
    row.runtime.Tick(0.1f);
    EXPECT_EQ(row.parent->children().size(), 2u);
}

TEST(ProgressDotView, ADotToldItIsFinishedBeforeItWakesShowsFinishedOnceItDoes) {
    Row row;
    row.parent->SetActive(false);  // the row is hidden while the level sets it up
    row.view->SetNumFinished(1);
    // Clones made under an inactive parent do not wake yet. The finished state they are given here
    // has to last until the parent is activated.
    row.view->SetNumDots(2);
    row.parent->SetActive(true);
    EXPECT_EQ(row.Finished(), (std::vector<bool>{true, false}));
}

}  // namespace
