// AdRequest: how a part of the game asks for an advertisement. Whoever shows ads answers through
// Answer, at most once; the game itself has no sender or handler of it yet.
#pragma once

#include <functional>
#include <string>

#include "game/core/Message.h"

class AdRequest : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<AdRequest, Message>;
    using AdResultDelegate = std::function<void(AdResults)>;

    // Note the order: source first, then type. Log text: {type} "{source}" was requested
    AdRequest(std::string adSource, AdTypes adType, AdResultDelegate onFinished);

    // Passes the outcome to the requester's callback, if any, then forgets the callback: later
    // calls do nothing.
    void Answer(AdResults result);

    AdTypes adType;
    std::string adSource;

  private:
    AdResultDelegate onFinished;
};
