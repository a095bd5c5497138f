#include "game/telemetry/AdRequest.h"

#include <utility>

AdRequest::AdRequest(std::string adSource, AdTypes adType, AdResultDelegate onFinished)
    : adType(adType), adSource(std::move(adSource)), onFinished(std::move(onFinished)) {
    category = Categories::Ads;
    logMessage = TextOf(this->adType) + " \"" + this->adSource + "\" was requested";
}

void AdRequest::Answer(AdResults result) {
    // Cleared before the call, so a callback that answers again cannot run twice.
    AdResultDelegate callback = std::move(onFinished);
    onFinished = nullptr;
    if (callback) callback(result);
}
