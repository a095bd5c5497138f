// SaveGameLoaded: the first message of the game, sent once per core-scene lifetime before the first
// frame. It carries the very record in use, so its receivers (wallets, cosmetics, offers) may keep
// reading and changing it until the core scene is reloaded.
#pragma once

#include "game/core/Message.h"
#include "game/progression/SaveFileData.h"

class SaveGameLoaded : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<SaveGameLoaded, Message>;

    explicit SaveGameLoaded(SaveFileData& saveGameData) : saveGameData(saveGameData) {}

    SaveFileData& saveGameData;
};
