/*
 * Turns a failed list check into a ContentError, finding the location from the owning component.
 */
#include "game/economy/AuthoredLists.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace AuthoredLists {

void Fail(const Engine::Component& owner, const std::string& field, const std::string& problem) {
    Engine::GameObject* object = owner.gameObject();
    // Without an object or a scene the location stays an empty string, and the error is still
    // thrown.
    Engine::Scene* scene = object ? object->scene() : nullptr;
    throw Engine::ContentError(scene ? scene->path() : std::string(), object ? object->Path() : std::string(),
                               field, problem);
}

}  // namespace AuthoredLists
