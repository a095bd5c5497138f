// SceneList: a data asset that holds a list of scene names. Kept for the level editor's tooling;
// nothing at run time fills or reads it.
#pragma once

#include <string>
#include <vector>

#include "engine/reflect/Asset.h"

class SceneList : public Engine::Asset {
  public:
    const std::vector<std::string>& SceneNames() const { return sceneNames_; }

  private:
    std::vector<std::string> sceneNames_;
};
