// The task and timing libraries bound to the engine: tasks on components (EngineTasks.h) and the
// timed yields on the engine's frame clock (EngineClock.h). Modules whose routines wait on a Lerp
// or a Wait call RegisterTimingModule from their own registration function; calling it again
// is harmless.
#pragma once

void RegisterTimingModule();
