// AssignTasksInputView: turns a press on the level's InputView into the start of the flow of work
// and the release into sending the employee away. Both pass through the InputView's own test, so
// a release outside its widget does not stop the flow.
#pragma once

#include "game/core/View.h"
#include "game/minigames/assign_tasks/AssignTasksGame.h"

class AssignTasksInputView : public View<AssignTasksGame> {
  public:
    void Awake() override;
};
