// LineRendererPaperView: a paper that draws each stroke as a line object with one point per drag
// sample. The first sample of a drag clones `lineTemplate` under this paper; the end of the drag
// closes the stroke, so every drag is a separate line. ResetPaper destroys every stroke object,
// the one being drawn too.
#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "game/minigames/paper/LineRenderView.h"
#include "game/minigames/paper/PaperView.h"

class LineRendererPaperView : public PaperView {
  public:
    // Template of one stroke; its points are taken to be in the sheet's local space, so it should
    // fill this object's rectangle with the same pivot.
    Engine::Ref<LineRenderView> lineTemplate;

    static void Describe(Engine::Fields<LineRendererPaperView>& f);

    // Every stroke made since the last reset, oldest first.
    const std::vector<Engine::Ref<LineRenderView>>& LineViews() const { return lineViews; }
    // The stroke being drawn; none between strokes.
    LineRenderView* CurrentLineView() const { return currentLineView.get(); }

    // A clone of the template under this component's own object.
    LineRenderView* CreateLineRenderer();
    // Ends the current stroke.
    void StopDrawing();

    void ResetPaper() override;
    void Draw(Engine::Vector3 screenPosition) override;

    // Settings that cannot work are a content error naming the field, raised as the level loads.
    void Awake() override;

  private:
    std::vector<Engine::Ref<LineRenderView>> lineViews;
    Engine::Ref<LineRenderView> currentLineView;
};
