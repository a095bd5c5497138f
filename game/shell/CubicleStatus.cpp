#include "game/shell/CubicleStatus.h"

#include "engine/reflect/TypeRegistry.h"

OH_REGISTER_COMPONENT(CubicleStatus);
