// SaveFailed: the save file could not be written. The record stays in memory and the save system
// tries again at the next change and at exit; the notice view tells the player meanwhile. Sent at
// each failed write; the log line is the save system's own (once per run of failures).
#pragma once

#include <string>

#include "game/core/Message.h"

class SaveFailed : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<SaveFailed, Message>;

    explicit SaveFailed(std::string reason) : reason(std::move(reason)) {}

    // Why, in a few words for the player ("disk full", "read-only storage").
    std::string reason;
};
