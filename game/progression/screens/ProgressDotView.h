// ProgressDotView: one dot of the progress row that minigames with several steps fill in. The dot
// shows its `finishedObject` only while finished.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"

class ProgressDotView : public Engine::Component {
  public:
    // The part of the dot that is visible only when the dot is finished.
    Engine::Ref<Engine::GameObject> finishedObject;

    static void Describe(Engine::Fields<ProgressDotView>& f);

    void SetFinished(bool finished);
    bool IsFinished() const { return finished_; }

    void Awake() override;

  private:
    // Kept so that a dot told it is finished before it wakes (under an inactive row) still shows
    // finished once it does; a dot nobody has told anything starts unfinished.
    bool finished_ = false;
};
