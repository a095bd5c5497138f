// CubicleStatus: a marker for cubicle objects in authored scenes. It has no fields and no behaviour;
// scenes may carry it so that tools and future rules can find the cubicles by type.
#pragma once

#include "engine/core/Component.h"

class CubicleStatus : public Engine::Component {};
