#include "game/shell/CubicleStatus.h"

#include "engine/reflect/TypeRegistry.h"
