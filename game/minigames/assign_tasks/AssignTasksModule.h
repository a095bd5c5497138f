// The assign-tasks module's types, registered by name for content.
#pragma once

// Registers AssignTasksGame, AssignTasksGameView, AssignTaskLoadView and AssignTasksInputView.
// Safe to call more than once.
void RegisterAssignTasksModule();
