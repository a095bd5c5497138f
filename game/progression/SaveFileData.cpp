/*
 * Ties the record's members to their JSON keys; a renamed key leaves old files' values unread.
 */
#include "game/progression/SaveFileData.h"

void SaveFileData::Describe(Engine::Fields<SaveFileData>& f) {
    f("currentStage", &SaveFileData::currentStage)("currencies", &SaveFileData::currencies)(
        "unlockedItems", &SaveFileData::unlockedItems)("equippedItems", &SaveFileData::equippedItems)(
        "cosmeticsOnboardingShown", &SaveFileData::cosmeticsOnboardingShown);
}
