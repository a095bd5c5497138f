// ComponentCloner: how Instantiate copies components it knows only as Component. The content
// module implements it from the registered types and their field lists (Content::Install gives the
// runtime its cloner); the core cannot link that module, which builds on it.
#pragma once

#include <functional>
#include <memory>

namespace Engine {

class Component;
class Object;

// Maps an object of the original tree to its clone; anything else to itself.
using ObjectRemap = std::function<Object*(Object*)>;

class ComponentCloner {
  public:
    virtual ~ComponentCloner() = default;
    // A new, default component of the same type as `original` (not attached, no hook run).
    virtual std::unique_ptr<Component> CreateLike(const Component& original) const = 0;
    // Copies the authored fields of `original` into `copy`, references inside the cloned tree
    // through `remap`. Called for every component of the clone, transforms included, after the
    // whole tree exists.
    virtual void CopyFields(Component& copy, const Component& original, const ObjectRemap& remap) const = 0;
};

}  // namespace Engine
