// Shared test scaffolding for the progression tests: a private persistent data directory per test,
// the build kind restored afterwards, log lines captured, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Build.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "game/core/BusSubscriber.h"
#include "game/core/EventBus.h"
#include "game/progression/SaveGameLoaded.h"
#include "game/progression/SaveGameSystem.h"

// Engine settings touched here are process-wide, so SetUp records the build kind and log sink and
// TearDown puts them back. The data path and stage override are cleared instead, so no test sees
// what the one before it set.
class ProgressionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and it holds the real directory name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "oh-progression-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        Engine::Files::SetPersistentDataPath(root_);
        wasDevelopment_ = Engine::Build::IsDevelopment();
        // The sink captures this fixture, so it must not stay installed after the test. Each view
        // is copied into a string that logLines owns.
        previousSink_ = Engine::Log::SetSink([this](std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override {
        Engine::Log::SetSink(previousSink_);
        Engine::Build::SetDevelopment(wasDevelopment_);
        SaveGameSystem::OverrideStage(std::nullopt);
        Engine::Files::SetPersistentDataPath("");
        // The error_code overload reports a failed cleanup without throwing, so leftovers on disk
        // do not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    // The save directory ("<data>/Persistent").
    std::string SaveDir() const { return root_ + "/Persistent"; }

    // Names in `directory`, sorted; empty when it does not exist.
    static std::vector<std::string> Entries(const std::string& directory) {
        std::vector<std::string> names;
        std::error_code ec;
        if (!std::filesystem::is_directory(directory, ec)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename());
        // directory_iterator gives no defined order, so sorting lets tests compare the result with
        // a literal list. Subdirectories are listed by name but not entered.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

    std::vector<std::string> logLines;

  private:
    std::string root_;
    bool wasDevelopment_ = false;
    Engine::Log::Sink previousSink_;
};

// The pointer shows which object was announced, and the copy keeps its values at that moment,
// since later changes to the shared record would show through the pointer.
struct Received {
    SaveFileData* record;
    SaveFileData copy;
};

class SaveListener : public BusSubscriber {
  public:
    // Must point to a vector before a message arrives, because the handler dereferences it
    // unchecked.
    std::vector<Received>* out = nullptr;
    void Awake() override {
        Subscribe<SaveGameLoaded>([this](SaveGameLoaded& m) {
            out->push_back({m.saveGameData.get(), *m.saveGameData});
        });
    }
};

// A core scene with only what the save system needs: the bus, the system and one listener.
struct SaveWorld {
    Engine::Runtime runtime;
    std::vector<Received> received;
    SaveGameSystem* system = nullptr;

    SaveWorld() {
        Engine::Scene& scene = runtime.CreateScene("Core");
        Engine::GameObject::Create("EventBus", &scene)->AddComponent<EventBus>();
        system = Engine::GameObject::Create("SaveGameSystem", &scene)->AddComponent<SaveGameSystem>();
        auto* listenerObject = Engine::GameObject::Create("Listener", &scene);
        // The object is inactive while the component is added, so Awake waits until `out` is set
        // and SetActive(true) is called.
        listenerObject->SetActive(false);
        listenerObject->AddComponent<SaveListener>()->out = &received;
        listenerObject->SetActive(true);
    }
};
