// IViewable: what a model offers its views. The model raises OnChanged whenever any state it
// presents changes; views re-render then. Handlers added with an owner are skipped once that
// owner is destroyed (Engine::Event).
#pragma once

#include "engine/core/Event.h"

class IViewable {
  public:
    virtual ~IViewable() = default;

    Engine::Event<> OnChanged;

  protected:
    IViewable() = default;
};
