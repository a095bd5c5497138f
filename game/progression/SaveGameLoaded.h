// SaveGameLoaded: the first message of the game, sent once per core-scene lifetime before the first
// frame. It carries the very record in use, so its receivers (wallets, cosmetics, offers) may keep
// reading and changing it until the core scene is reloaded; it shares the record's ownership, so a
// receiver that keeps the message or the pointer never holds a dangling one.
#pragma once

#include <memory>

#include "game/core/Message.h"
#include "game/progression/SaveFileData.h"

class SaveGameLoaded : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<SaveGameLoaded, Message>;

    explicit SaveGameLoaded(std::shared_ptr<SaveFileData> saveGameData)
        : saveGameData(std::move(saveGameData)) {}

    std::shared_ptr<SaveFileData> saveGameData;
};
