/*
 * Takes the last part of the asset's path, or a fixed placeholder when the path is empty.
 */
#include "game/economy/AssetName.h"

#include "engine/io/Files.h"

std::string AssetName(const Engine::Asset& asset) {
    if (asset.assetPath.empty()) return "(asset)";
    return Engine::Files::GetFileName(asset.assetPath);
}
