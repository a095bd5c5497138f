// Currency: a data asset, one per currency the game pays and charges in. Its icon is the picture
// shown beside balances and rewards; its glyph index places the same picture inline in rich text
// (<sprite=N> in a price). Currencies are told apart by identity: every reference to the same
// asset file is the same object.
//
//   { "type": "Currency", "icon": {"asset": "art/coin"}, "tmpSpriteIndex": 0 }
#pragma once

#include <memory>
#include <string>

#include "engine/reflect/Asset.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Sprite.h"

class Currency : public Engine::Asset {
  public:
    std::shared_ptr<Engine::Sprite> icon;
    // Index of the currency's glyph in the rich-text labels' inline sprite sheet.
    int tmpSpriteIndex = 0;

    static void Describe(Engine::Fields<Currency>& f);

    const std::shared_ptr<Engine::Sprite>& Icon() const { return icon; }
    int TmpSpriteIndex() const { return tmpSpriteIndex; }
    // The asset's name (its file name), e.g. "coins": its text in log lines.
    std::string Name() const;
    std::string ToString() const override { return Name(); }
};
