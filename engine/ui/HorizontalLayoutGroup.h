// HorizontalLayoutGroup: lines up the active children of a user-interface object from left to
// right, each its own width apart plus `spacing`, the row centred on the object's pivot. For rows
// whose children are made at run time (progress dots cloned from a template). The children keep
// their anchors and vertical positions; only their horizontal anchored positions are set, once
// per frame after the updates, so children made during the frame are placed before it is drawn.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"

namespace Engine::UI {

class HorizontalLayoutGroup : public Component {
  public:
    // Reference pixels between two neighbouring children.
    float spacing = 0;

    static void Describe(Fields<HorizontalLayoutGroup>& f) { f("spacing", &HorizontalLayoutGroup::spacing); }

    // Places the children now.
    void Arrange();
    void LateUpdate() override { Arrange(); }
};

}  // namespace Engine::UI
