#include "game/progression/SceneList.h"

#include "engine/reflect/TypeRegistry.h"
