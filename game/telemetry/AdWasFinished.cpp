/*
 * Fills the inherited message fields at construction, so the analytics event and the log text
 * describe the same request and result.
 */
#include "game/telemetry/AdWasFinished.h"

#include <memory>

AdWasFinished::AdWasFinished(const AdRequest& adRequest, AdResults result) : result(result) {
    category = Categories::Ads;
    analyticsEvent = std::make_shared<AdEvent>(adRequest.adSource, adRequest.adType, result);
    logMessage = TextOf(adRequest.adType) + " \"" + adRequest.adSource + "\" resulted in " + TextOf(result);
}
