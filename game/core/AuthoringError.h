// AuthoringError: how a component refuses authored settings that cannot work. It raises the
// content loader's own error (naming the scene file, the object path and the field), so a level
// with such a setting fails when it loads, with the same kind of message as a wrong field type,
// instead of misbehaving in the middle of play.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/reflect/ReadContext.h"

// `field` is written "Type.field", as the loader names fields.
[[noreturn]] inline void ThrowAuthoringError(const Engine::Component& component, const std::string& field,
                                             const std::string& problem) {
    const Engine::GameObject* object = component.gameObject();
    const Engine::Scene* scene = object ? object->scene() : nullptr;
    throw Engine::ContentError(scene ? scene->path() : std::string(), object ? object->Path() : std::string(),
                               field, problem);
}
