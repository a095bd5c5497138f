// SceneSingleton<T>: base of the game's one-per-scene systems (T is the deriving class). The
// instance is found in the loaded scenes on first use, inactive objects included, and cached
// until it is destroyed; nothing registers itself.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

template <class T>
class SceneSingleton : public Engine::Component {
  public:
    // None in the loaded scenes: a missing-object error "{T} could not be found in scene."
    static T& Instance() {
        if (!instance) {
            if (Engine::Runtime::TryCurrent())
                instance = Engine::FindFirstObjectByType<T>(Engine::FindObjectsInactive::Include);
            if (!instance)
                throw Engine::MissingObjectError(Engine::TypeName<T>() + " could not be found in scene.");
        }
        return *instance;
    }

  protected:
    SceneSingleton() = default;

  private:
    static inline Engine::Ref<T> instance;
};
