#include "game/progression/SceneList.h"

#include "engine/reflect/TypeRegistry.h"

OH_REGISTER_ASSET(SceneList);
