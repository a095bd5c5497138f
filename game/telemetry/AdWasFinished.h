// AdWasFinished: the outcome of an ad request, reported by whoever showed the ad. It carries an
// AdEvent for the analytics pipeline (which forwards no ad events yet).
#pragma once

#include "game/core/Message.h"
#include "game/telemetry/AdRequest.h"

class AdWasFinished : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<AdWasFinished, Message>;

    // Log text: {type} "{source}" resulted in {result}
    AdWasFinished(const AdRequest& adRequest, AdResults result);

    AdResults result;
};
