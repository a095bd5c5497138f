/*
 * Turns save failure messages into a timed notice: the message handler sets the text and the
 * countdown, and each update runs the countdown down until the notice hides.
 */
#include "game/progression/screens/SaveNoticeView.h"

#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/progression/SaveFailed.h"

void SaveNoticeView::Describe(Engine::Fields<SaveNoticeView>& f) {
    f("text", &SaveNoticeView::text)("prefix", &SaveNoticeView::prefix)("showSeconds",
                                                                        &SaveNoticeView::showSeconds);
}

void SaveNoticeView::Awake() {
    subscriptions_.Subscribe<SaveFailed>([this](SaveFailed& m) { ShowReason(m.reason); });
    Hide();
}

void SaveNoticeView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void SaveNoticeView::ShowReason(const std::string& reason) {
    if (text) text->SetText(prefix + reason);
    // Assigned, not added: with 4 seconds, a second failure after 3 seconds keeps the notice up
    // for 7 in total.
    left_ = showSeconds;
    Show();
}

void SaveNoticeView::Update() {
    // Unscaled: a level that stops time must not keep the notice up for ever.
    left_ -= Engine::Time::unscaledDeltaTime();
    if (left_ <= 0) Hide();
}
