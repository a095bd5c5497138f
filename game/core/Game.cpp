/*
 * Describes both text lists to the reflection system under their member names.
 */
#include "game/core/Game.h"

#include "engine/reflect/TypeRegistry.h"

void Game::Describe(Engine::Fields<Game>& f) {
    f("winTexts", &Game::winTexts)("loseTexts", &Game::loseTexts);
}
