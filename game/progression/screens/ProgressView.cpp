/*
 * Builds a row of dots from a template and marks the leading ones finished. Rebuilding ends by
 * reapplying the stored count, so the count may be set before the dots exist. A dot destroyed
 * elsewhere is skipped when the row is updated.
 */
#include "game/progression/screens/ProgressView.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"

void ProgressView::Describe(Engine::Fields<ProgressView>& f) {
    f("dotParent", &ProgressView::dotParent)("dotTemplate", &ProgressView::dotTemplate);
}

void ProgressView::SetNumDots(std::int32_t numDots) {
    // Checked before the old dots are touched, so a rejected count leaves the row as it was.
    if (numDots < 0)
        throw Engine::ArgumentOutOfRangeError("numDots must not be negative, was " + std::to_string(numDots),
                                              "numDots");
    for (auto& dot : dots)
        if (dot) Engine::Destroy(dot->gameObject());
    dots.clear();
    dots.reserve(static_cast<std::size_t>(numDots));
    for (std::int32_t i = 0; i < numDots; ++i) dots.emplace_back(CreateDot());
    SetNumFinished(numFinished_);
}

void ProgressView::SetNumFinished(std::int32_t numFinished) {
    numFinished_ = numFinished;
    // The signed comparison lets a negative count finish no dot; with 5 dots and a count of 3,
    // indices 0, 1 and 2 are finished.
    for (std::size_t i = 0; i < dots.size(); ++i)
        if (dots[i]) dots[i]->SetFinished(static_cast<std::int64_t>(i) < numFinished);
}

ProgressDotView* ProgressView::CreateDot() {
    if (!dotTemplate) throw Engine::MissingObjectError(ToString() + " has no dotTemplate to clone");
    Engine::GameObject* parent = dotParent ? dotParent->gameObject() : gameObject();
    ProgressDotView* dot = Engine::Instantiate(*dotTemplate, parent);
    if (!dot)
        throw Engine::MissingObjectError(ToString() + ": the clone of dotTemplate has no ProgressDotView");
    return dot;
}
