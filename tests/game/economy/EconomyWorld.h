// Test scaffolding for the economy: catalogue assets made in code and a core scene with the bus, the
// level flow (one empty level), the save game, the wallets, the reward and the cosmetics systems,
// built the way the real core scene orders them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Build.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/core/EventBus.h"
#include "game/economy/CosmeticsItem.h"
#include "game/economy/CosmeticsItemCategory.h"
#include "game/economy/CosmeticsSystem.h"
#include "game/economy/Currency.h"
#include "game/economy/CurrencyRewardSystem.h"
#include "game/economy/EconomyModule.h"
#include "game/economy/WalletSystem.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveGameSystem.h"

template <class T>
std::shared_ptr<T> MakeAsset(const std::string& path) {
    auto asset = std::make_shared<T>();
    asset->assetPath = path;
    return asset;
}

// Two categories of three items each; the first of each is free.
struct Catalogue {
    std::shared_ptr<Currency> coins = MakeAsset<Currency>("economy/currencies/coins");
    std::shared_ptr<Currency> gems = MakeAsset<Currency>("economy/currencies/gems");
    std::shared_ptr<CosmeticsItemCategory> watches =
        MakeAsset<CosmeticsItemCategory>("economy/categories/Watches");
    std::shared_ptr<CosmeticsItemCategory> rings =
        MakeAsset<CosmeticsItemCategory>("economy/categories/Rings");
    std::vector<std::shared_ptr<CosmeticsItem>> items;

    Catalogue() {
        Add(watches, "watch_plastic", 0);  // 0
        Add(watches, "watch_steel", 25);   // 1
        Add(watches, "watch_gold", 60);    // 2
        Add(rings, "ring_band", 0);        // 3
        Add(rings, "ring_silver", 30);     // 4
        Add(rings, "ring_diamond", 300);   // 5
    }
    std::shared_ptr<CosmeticsItem> Add(const std::shared_ptr<CosmeticsItemCategory>& category,
                                       const std::string& name, int cost) {
        auto item = MakeAsset<CosmeticsItem>("economy/items/" + name);
        item->cost = cost;
        item->category = category;
        category->associatedItems.push_back(item);
        items.push_back(item);
        return item;
    }
};

struct EconomyWorld {
    Engine::Runtime runtime;
    Catalogue catalogue;
    SaveGameSystem* save = nullptr;
    WalletSystem* wallets = nullptr;
    CurrencyRewardSystem* reward = nullptr;
    CosmeticsSystem* cosmetics = nullptr;
    LevelSystem* levels = nullptr;
    // Runs on the core scene after the systems are made and before anything wakes (to change
    // authored settings or add probes).
    std::function<void(Engine::Scene&)> author;
    // Builds the main menu scene, which loads after the core scene has woken (its views subscribe
    // after the systems, as in the game).
    std::function<void(Engine::Scene&)> menu;

    EconomyWorld() {
        runtime.RegisterScene("Core", [this](Engine::Scene& s) {
            Engine::GameObject::Create("EventBus", &s)->AddComponent<EventBus>();
            levels = Engine::GameObject::Create("LevelSystem", &s)->AddComponent<LevelSystem>();
            levels->coreScene = SceneReference("Core");
            levels->mainMenuScene = SceneReference("Menu");
            levels->levels.emplace_back("scenes/levels/A.json");
            save = Engine::GameObject::Create("SaveGameSystem", &s)->AddComponent<SaveGameSystem>();
            wallets = Engine::GameObject::Create("WalletSystem", &s)->AddComponent<WalletSystem>();
            wallets->currencies = {catalogue.coins, catalogue.gems};
            reward =
                Engine::GameObject::Create("CurrencyRewardSystem", &s)->AddComponent<CurrencyRewardSystem>();
            reward->currency = catalogue.coins;
            cosmetics = Engine::GameObject::Create("CosmeticsSystem", &s)->AddComponent<CosmeticsSystem>();
            cosmetics->items = catalogue.items;
            cosmetics->usedCurrency = catalogue.coins;
            if (author) author(s);
        });
        runtime.RegisterScene("Menu", [this](Engine::Scene& s) {
            if (menu) menu(s);
        });
        runtime.RegisterScene("A", [](Engine::Scene&) {});
    }

    // Loads the core scene and runs its first frame (SaveGameLoaded goes out there).
    void Boot() {
        runtime.LoadScene("Core", Engine::LoadSceneMode::Single);
        Tick();
    }
    void Tick() { runtime.Tick(1.0f / 60); }
    // Plays the level of the current stage and wins it.
    void WinLevel() {
        levels->LoadNextScene();
        Tick();
        levels->Win();
    }
    std::shared_ptr<Wallet> Coins() const { return wallets->wallets.at(catalogue.coins); }
    const std::shared_ptr<CosmeticsItem>& Item(std::size_t i) const { return catalogue.items.at(i); }

    // The save file of the running build kind.
    static std::string SavePath() {
        return Engine::Build::IsDevelopment() ? SaveGameSystem::JsonFilePath()
                                              : SaveGameSystem::BinFilePath();
    }
    // The record in that file; none when there is no file.
    static std::optional<SaveFileData> OnDisk() { return Persistent::LoadFile(SavePath()); }
    static void WriteSave(const SaveFileData& data) {
        if (Engine::Build::IsDevelopment())
            Persistent::SaveJson(data, SaveGameSystem::JsonFilePath());
        else
            Persistent::SaveBin(data, SaveGameSystem::BinFilePath());
    }
};
