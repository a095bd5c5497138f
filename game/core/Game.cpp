#include "game/core/Game.h"

#include "engine/reflect/TypeRegistry.h"

OH_REGISTER_COMPONENT(Game);

void Game::Describe(Engine::Fields<Game>& f) {
    f("winTexts", &Game::winTexts)("loseTexts", &Game::loseTexts);
}
