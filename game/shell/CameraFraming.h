// CameraFraming: keeps a scene's play field in view on every screen shape, from a 4:3 landscape
// window to a 9:19.5 phone, clear of the interface's top and bottom bands and of the screen's
// notches (its safe area).
//
//   Dolly  (a still camera, a level's): the camera keeps its rotation and field of view and moves
//          along its own axes to the nearest place from which the whole `size` box around
//          `center` fits between the bands, centred in the room left. Worked out again whenever
//          the screen's size or safe area changes.
//   Widen  (an animated camera, the menu's): the camera stays where its animation puts it; its
//          vertical field of view widens on screens narrower than `referenceAspect`, so that the
//          picture keeps at least the width it was composed with. Applied every frame, after the
//          animation.
//
// The bands are in the interface's reference pixels (scaled as the canvases are); the field of
// view is the camera's authored one, read at creation.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Camera.h"

enum class CameraFramingMode { Dolly, Widen };

class CameraFraming : public Engine::Component {
  public:
    CameraFramingMode mode = CameraFramingMode::Dolly;
    Engine::Vector3 center{0, 0, 0};  // Dolly: the play field, a box in world space
    Engine::Vector3 size{1, 1, 1};
    float topBand = 160;              // reference pixels kept free at the top of the safe area
    float bottomBand = 220;           // and at its bottom
    float sideMargin = 16;            // and at its sides
    float referenceAspect = 0.5625f;  // Widen: width / height the picture was composed at

    static void Describe(Engine::Fields<CameraFraming>& f);

    // Frames the field for the screen as it is now.
    void Apply();

    void Awake() override;
    void LateUpdate() override;

  private:
    // The safe area minus the bands, as tangents of the view (left, right, bottom, top) for a
    // camera with vertical field of view `fieldOfView`.
    Engine::Vector4 AllowedTangents(float fieldOfView) const;
    float UiScale() const;

    Engine::Ref<Engine::Camera> camera_;
    float authoredFov_ = 60;
    int framedWidth_ = 0, framedHeight_ = 0;
    Engine::Rect framedSafe_{};
};
