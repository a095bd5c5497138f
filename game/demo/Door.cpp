/*
 * Scales the turn by frame time: at Speed 90, a 0.5 s frame turns 45 degrees.
 */
#include "game/demo/Door.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void Door::Update() {
    transform()->Rotate(Engine::Vector3(0, Speed * Engine::Time::deltaTime(), 0));
}
