// The first-person glass demo: Player, Gun, Door, UseArea, Trigger, and the engine's glass taught
// to read ShatterableGlassInfo.
#pragma once

void RegisterDemoModule();
