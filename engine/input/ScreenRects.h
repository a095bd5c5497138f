// Where an object shows on screen, for whatever aims the pointer at an object by name (scripted
// play, tests). The modules that know an object's extent register a provider: the ui module for
// rect transforms under a canvas, the render and physics modules for renderer and collider
// bounds projected through the main camera. Providers are asked in the order they were added;
// the first answer wins. Rectangles are screen pixels, origin at the bottom-left corner.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace Engine {
class GameObject;
}

namespace Engine::EventSystem {

using ScreenRectProvider = std::function<std::optional<Rect>(const GameObject& object)>;
EventToken AddScreenRectProvider(ScreenRectProvider provider);
void RemoveScreenRectProvider(EventToken token);

// The first provider's answer; nothing when no provider knows the object.
std::optional<Rect> ScreenRectOf(const GameObject& object);

}  // namespace Engine::EventSystem
