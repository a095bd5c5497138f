// Checks of the authored asset lists whose positions are slots in the save file (the wallet
// system's currencies, the cosmetics catalogue). A missing entry or one listed twice would shift
// or share slots and so corrupt the saved arrays; both are content errors that name the scene
// file, the object, the field with its index and the asset.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/reflect/ReadContext.h"

namespace AuthoredLists {

// A ContentError about `field` of `owner`'s object, in the file of its scene.
[[noreturn]] void Fail(const Engine::Component& owner, const std::string& field, const std::string& problem);

// Every entry of `list` (the field `field`, e.g. "WalletSystem.currencies") is set and appears once;
// `what` names the kind of entry in the message ("currency").
template <class T>
void CheckListedOnce(const Engine::Component& owner, const std::string& field, const std::string& what,
                     const std::vector<std::shared_ptr<T>>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = field + "[" + std::to_string(i) + "]";
        if (!list[i]) Fail(owner, at, "no " + what + " set; every entry is a slot in the save file");
        for (std::size_t j = 0; j < i; ++j)
            if (list[j] == list[i])
                Fail(owner, at,
                     what + " \"" + list[i]->assetPath + "\" is listed twice (first at [" +
                         std::to_string(j) + "]); each entry is its own slot in the save file");
    }
}

}  // namespace AuthoredLists
