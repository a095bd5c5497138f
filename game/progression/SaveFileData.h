// SaveFileData: everything the game keeps between runs, in one small record. The level, wallet and
// cosmetics systems read and change it in place (through SaveGameSystem::Data) and ask for a save
// after every change. Its field list is the save file's JSON: members in declared order on writing,
// matched by name on reading, each one optional.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/reflect/Fields.h"

class SaveFileData {
  public:
    // Levels won so far: selects the level (remainder) and its variation (quotient).
    std::int32_t currentStage = 0;
    // Balance per currency, by position in the wallet system's currency list; a missing position is 0.
    std::vector<std::int32_t> currencies;
    // Unlocked state per cosmetic item, by position in the cosmetics item list; missing means locked.
    std::vector<bool> unlockedItems;
    // Positions (in the same item list) of the equipped items.
    std::vector<std::int32_t> equippedItems;
    bool cosmeticsOnboardingShown = false;

    static void Describe(Engine::Fields<SaveFileData>& f);

    bool operator==(const SaveFileData&) const = default;
};
