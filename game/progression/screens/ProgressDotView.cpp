/*
 * Stores a dot's finished flag and mirrors it onto the dot's object; waking replays the stored
 * flag through SetFinished, so both paths agree.
 */
#include "game/progression/screens/ProgressDotView.h"

#include "engine/reflect/TypeRegistry.h"

void ProgressDotView::Describe(Engine::Fields<ProgressDotView>& f) {
    f("finishedObject", &ProgressDotView::finishedObject);
}

void ProgressDotView::Awake() {
    SetFinished(finished_);
}

void ProgressDotView::SetFinished(bool finished) {
    finished_ = finished;
    if (finishedObject) finishedObject->SetActive(finished);
}
