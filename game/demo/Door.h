// Door: turns its object about its own up axis at Speed degrees per second, for ever.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"

class Door : public Engine::Component {
  public:
    float Speed = 1;  // degrees per second

    static void Describe(Engine::Fields<Door>& f) { f("Speed", &Door::Speed); }

    void Update() override;
};
