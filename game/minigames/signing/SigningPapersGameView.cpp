/*
 * Runs the signing level from drag events and one routine. Awake checks the settings, subscribes
 * to LevelLoaded and hooks the paper's events; InitTexts then picks the texts. Each drag sample
 * moves the pen and draws, and the end of a drag goes through CheckForFinished to FinishPaper,
 * which either runs switchTask for the next paper or wins. Whether an ended drag counts depends on
 * texts, won_ and whether switchTask is running.
 */
#include "game/minigames/signing/SigningPapersGameView.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

#include "engine/core/Transform.h"
#include "engine/random/GlobalRandom.h"
#include "engine/routines/RoutineMemory.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/core/AuthoringError.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "libs/Orv.CustomYields/Wait.h"

namespace {
// An interface pen lives in the screen-space world of its canvas; anything else in the scene's.
Engine::Vector3 WorldPositionOf(const Engine::GameObject& object) {
    // Falls through to the plain transform position when the rectangle has no pivot position to
    // give.
    if (auto* rect = dynamic_cast<const Engine::RectTransform*>(object.transform()))
        if (auto position = Engine::RectTransformUtility::PivotWorldPosition(*rect)) return *position;
    return object.transform()->position();
}
}  // namespace

void SigningPapersGameView::Describe(Engine::Fields<SigningPapersGameView>& f) {
    f("animator", &SigningPapersGameView::animator)("penObject", &SigningPapersGameView::penObject)(
        "paperView", &SigningPapersGameView::paperView)("progressView", &SigningPapersGameView::progressView)(
        "delayAfterRelease", &SigningPapersGameView::delayAfterRelease)(
        "animationInDuration", &SigningPapersGameView::animationInDuration)(
        "animationOutDuration", &SigningPapersGameView::animationOutDuration)(
        "numProposals", &SigningPapersGameView::numProposals)("proposals", &SigningPapersGameView::proposals);
}

void SigningPapersGameView::Awake() {
    if (!paperView)
        ThrowAuthoringError(*this, "SigningPapersGameView.paperView", "must reference the PaperView to sign");
    if (!progressView)
        ThrowAuthoringError(*this, "SigningPapersGameView.progressView", "must reference the ProgressView");
    if (numProposals < 1)
        ThrowAuthoringError(*this, "SigningPapersGameView.numProposals", "must be at least 1 paper");
    if (proposals.empty())
        ThrowAuthoringError(*this, "SigningPapersGameView.proposals", "must list at least one proposal text");
    const std::pair<const char*, float> durations[] = {
        {"SigningPapersGameView.delayAfterRelease", delayAfterRelease},
        {"SigningPapersGameView.animationInDuration", animationInDuration},
        {"SigningPapersGameView.animationOutDuration", animationOutDuration}};
    // NaN fails this comparison too, so it is rejected along with negative values.
    for (const auto& [field, seconds] : durations)
        if (!(seconds >= 0)) ThrowAuthoringError(*this, field, "must be 0 seconds or more");
    Subscribe<LevelLoaded>([this](const LevelLoaded& m) { InitTexts(m); });
    InitPaperView();
    // Recorded before a drag handled here has moved the pen; SwitchPaper puts it back to this
    // point.
    if (penObject) penDefaultPosition = WorldPositionOf(*penObject);
}

void SigningPapersGameView::InitPaperView() {
    PaperView* paper = paperView.get();
    if (!paper) return;
    paper->OnDrag.Add(this, [this](Engine::PointerEventData& e) { Draw(e); });
    paper->OnEndDrag.Add(this, [this](Engine::PointerEventData& e) { CheckForFinished(e); });
}

void SigningPapersGameView::InitTexts(const LevelLoaded& message) {
    textIndex = 0;
    progressView->SetNumDots(numProposals);
    // Seeded before the keys are drawn, so the order of entries depends only on the variation and
    // the number of proposals.
    Engine::GlobalRandom::InitState(message.levelVariation);
    std::vector<float> keys(proposals.size());
    for (float& key : keys) key = Engine::GlobalRandom::value();
    std::vector<std::size_t> order(proposals.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Keys 0.7, 0.2, 0.5 give the order 1, 2, 0; with numProposals 2, entries 1 and 2 are used.
    // Equal keys keep array order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    // A pool smaller than numProposals yields one paper per entry; no entry is used twice.
    order.resize(std::min(order.size(), static_cast<std::size_t>(numProposals)));
    texts.clear();
    for (std::size_t i : order) texts.push_back(proposals[i]);
    if (PaperView* paper = paperView.get(); paper && !texts.empty()) paper->SetText(texts[0]);
}

void SigningPapersGameView::Draw(Engine::PointerEventData& eventData) {
    UpdatePenPosition(eventData.position);
    if (PaperView* paper = paperView.get()) paper->Draw({eventData.position.x, eventData.position.y, 0});
}

void SigningPapersGameView::UpdatePenPosition(Engine::Vector2 screenPosition) {
    PaperView* paper = paperView.get();
    Engine::GameObject* pen = penObject.get();
    if (!paper || !pen) return;
    Engine::Vector3 world;
    if (paper->TryGetWorldPosition(screenPosition, world)) PlaceObject(*pen, world);
}

void SigningPapersGameView::CheckForFinished(Engine::PointerEventData&) {
    // Before the texts are chosen there is no paper to sign; after the win nothing is left.
    if (switchTask.IsRunning() || texts.empty() || won_) return;
    FinishPaper();
}

void SigningPapersGameView::FinishPaper() {
    // Advanced at the end of the drag, before the paper changes, so SwitchPaper finds the next
    // text's index here. With three texts, the first two calls start a switch and the third wins.
    ++textIndex;
    progressView->SetNumFinished(textIndex);
    if (textIndex < static_cast<std::int32_t>(texts.size())) {
        switchTask.Run();
        return;
    }
    // Set before the trigger and the win report, so a drag ending during either is already
    // ignored.
    won_ = true;
    Trigger(winHash);
    LevelSystem::Instance().Win();
}

Engine::Routine SigningPapersGameView::SwitchPaper() {
    co_yield Engine::MakeRoutineShared<Orv::CustomYields::Wait>(delayAfterRelease);
    Trigger(paperOutHash);
    // A drag still going on moves the pen again with its next sample on the sheet.
    if (Engine::GameObject* pen = penObject.get()) PlaceObject(*pen, penDefaultPosition);
    // The names cross over: the wait after "out" is animationInDuration and the one after "in"
    // animationOutDuration; the level's authored values are set for that.
    co_yield Engine::MakeRoutineShared<Orv::CustomYields::Wait>(animationInDuration);
    // Wiped and reprinted between the two triggers, after the wait that follows "out", so the new
    // paper comes in blank and with its own text.
    if (PaperView* paper = paperView.get()) {
        paper->ResetPaper();
        // In range: FinishPaper starts this routine only while textIndex is below the number of
        // texts.
        paper->SetText(texts[static_cast<std::size_t>(textIndex)]);
    }
    Trigger(paperInHash);
    co_yield Engine::MakeRoutineShared<Orv::CustomYields::Wait>(animationOutDuration);
}

void SigningPapersGameView::PlaceObject(Engine::GameObject& object, Engine::Vector3 worldPosition) {
    // A RectTransform is placed by its pivot, the same point WorldPositionOf reads, so a recorded
    // pen position can be restored.
    if (auto* rect = dynamic_cast<Engine::RectTransform*>(object.transform())) {
        Engine::RectTransformUtility::MovePivotToWorldPosition(*rect, worldPosition);
        return;
    }
    object.transform()->SetPosition(worldPosition);
}

void SigningPapersGameView::Trigger(int id) {
    // Without an animator the trigger is dropped, while the waits in SwitchPaper still run.
    if (Engine::Animator* a = animator.get()) a->SetTrigger(id);
}
