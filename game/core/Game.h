// Game: holds the authored texts for the won and lost screens. It has no behaviour of its own.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"

class Game : public Engine::Component {
  public:
    std::vector<std::string> winTexts;
    std::vector<std::string> loseTexts;

    static void Describe(Engine::Fields<Game>& f);
    void Awake() override {}
};
