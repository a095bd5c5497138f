// Asset: a data object loaded from content (a data asset, a material, a texture, a curve...).
// Assets are shared: every reference to the same path gets the same object.
#pragma once

#include <string>

#include "engine/core/Object.h"

namespace Engine {

class Asset : public Object {
  public:
    // Content path without extension, e.g. "currencies/coin"; empty for assets made in code.
    std::string assetPath;
    std::string ToString() const override { return assetPath.empty() ? "(asset)" : assetPath; }
    // Called once after the asset's fields have been read.
    virtual void OnLoaded() {}
};

}  // namespace Engine
