// PaperView: an on-screen sheet the player draws on with a finger. It turns the pointer event
// system's drag and end-drag notifications on the sheet into its own OnDrag and OnEndDrag, maps
// screen points onto the sheet and carries the sheet's printed text. It does not draw by itself:
// its owner (the signing game) calls Draw with each drag sample and ResetPaper to wipe the sheet.
// TexturePaperView and LineRendererPaperView are the two ways of drawing; a scene picks one.
//
// The sheet is `image`'s rectangle. A point outside it is ignored by Draw and by
// TryGetWorldPosition, without any notification or error.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/PointerEvents.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

// The pointer interfaces' methods are named like PaperView's public notifications, and a class
// cannot have both; PaperView answers them through these differently named hooks.
class PaperPointerHandlers : public Engine::IDragHandler, public Engine::IEndDragHandler {
  public:
    void OnDrag(Engine::PointerEventData& e) final { HandleDrag(e); }
    void OnEndDrag(Engine::PointerEventData& e) final { HandleEndDrag(e); }

  protected:
    virtual void HandleDrag(Engine::PointerEventData& e) = 0;
    virtual void HandleEndDrag(Engine::PointerEventData& e) = 0;
};

class PaperView : public Engine::Component, public PaperPointerHandlers {
  public:
    // Handlers receive the platform's pointer event (screen position, pointer id and the rest).
    using PointerEventDelegate = Engine::Event<Engine::PointerEventData&>;

    PointerEventDelegate OnDrag;     // every drag event on the sheet
    PointerEventDelegate OnEndDrag;  // the end of a drag on the sheet

    // The drawing area; its rectangle is the sheet.
    Engine::Ref<Engine::UI::RawImage> image;
    // The text printed on the sheet.
    Engine::Ref<Engine::UI::Text> text;

    static void Describe(Engine::Fields<PaperView>& f);

    void SetText(const std::string& newText);
    // The world point on the sheet's plane under `screenPosition` (for a screen-space interface,
    // the screen point itself at z 0). False, with (0, 0, 0), when the point is off the sheet.
    bool TryGetWorldPosition(Engine::Vector2 screenPosition, Engine::Vector3& worldPosition) const;
    // The point in the sheet's local space (origin at its pivot). False, with (0, 0), when the
    // point is off the sheet.
    bool TryGetLocalPosition(Engine::Vector2 screenPosition, Engine::Vector2& localPosition) const;

    // Wipes everything drawn.
    virtual void ResetPaper() = 0;
    // Draws one drag sample at a screen position; only its x and y are used.
    virtual void Draw(Engine::Vector3 screenPosition) = 0;

  protected:
    void HandleDrag(Engine::PointerEventData& e) override;
    void HandleEndDrag(Engine::PointerEventData& e) override;
    // The sheet's rectangle in its local space; empty without an image under a canvas.
    Engine::Rect SheetRect() const;

  private:
    bool OnSheet(Engine::Vector2 screenPosition) const;
};
