// The name designers know a data asset by: its file name without folder or extension
// ("economy/categories/Watches" is "Watches"). The quick-buy offer matches category names with it.
#pragma once

#include <string>

#include "engine/reflect/Asset.h"

std::string AssetName(const Engine::Asset& asset);
