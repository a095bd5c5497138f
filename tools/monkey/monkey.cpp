// office-hours-monkey: a player with no idea what they are doing. It boots the game headless (the
// core scene, or one scene) and for a given number of frames taps, holds, drags with one or two
// fingers and presses keys at random, while it checks what must hold whatever the player does:
//   one outcome     each level is won or lost at most once (one LevelComplete or LevelFailed per
//                   core-scene lifetime);
//   the save loads  after every outcome, and every so often, the save file reads back as the record
//                   in memory (every change is saved at once);
//   stage           the stage never goes down;
//   memory          the resident set over the last half of the run stays within --rss-limit-kb.
// Prints one line per problem and a summary "monkey: F frames, L levels (W won, X lost), R reloads,
// V violations, RSS ... kB, drift D kB over the last half"; exits 1 on any violation, 2 on bad usage.
//
//   office-hours-monkey --frames N [--seed S] [--data-dir DIR] [--stage N] [--scene NAME]
//                       [--rss-limit-kb K]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "engine/backend/Backend.h"
#include "engine/core/Build.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputEvents.h"
#include "engine/io/Files.h"
#include "engine/reflect/Content.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveGameSystem.h"

namespace {

using Engine::Input::PointerPhase;

struct Settings {
    long frames = 0;
    unsigned seed = 1;
    std::string dataDir;
    std::optional<std::int32_t> stage;
    std::string scene;
    long rssLimitKb = 1024;
};

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A gesture in progress: which finger, where it goes, until which frame.
struct Gesture {
    int finger = 0;
    Engine::Vector2 from, to;
    long start = 0, end = 0;
    bool drag = false;
};

class Monkey {
  public:
    Monkey(const Settings& settings, Engine::Runtime& runtime)
        : settings_(settings), runtime_(runtime), random_(settings.seed) {
        token_ = runtime_.sceneLoaded.Add([this](Engine::SceneHandle, Engine::LoadSceneMode) { WatchBus(); });
    }
    ~Monkey() { runtime_.sceneLoaded.Remove(token_); }

    void BeforeFrame(long frame) {
        frame_ = frame;
        Act();
    }

    void AfterFrame() {
        Check();
        if (frame_ % 1000 == 0) rss_.push_back(ResidentKb());
    }

    int Finish() {
        // The memory of the last half: what a long session keeps adding.
        long drift = 0, first = 0, last = 0;
        if (rss_.size() >= 4) {
            auto half = rss_.begin() + static_cast<long>(rss_.size() / 2);
            auto [low, high] = std::minmax_element(half, rss_.end());
            drift = *high - *low;
            first = *half;
            last = rss_.back();
            if (drift > settings_.rssLimitKb)
                Violation("memory grew by " + std::to_string(drift) + " kB over the last half of the run");
        }
        std::printf(
            "monkey: %ld frames, %ld levels (%ld won, %ld lost), %ld reloads, %ld violations, RSS %ld kB at "
            "half time, %ld kB at the end, drift %ld kB over the last half\n",
            frame_, levels_, won_, lost_, reloads_, violations_, first, last, drift);
        return violations_ == 0 ? 0 : 1;
    }

  private:
    Engine::Vector2 RandomPoint() {
        std::uniform_real_distribution<float> x(0, 720), y(0, 1280);
        return {x(random_), y(random_)};
    }

    void Act() {
        // Finish the gestures that are due; drags move on the way.
        for (auto it = gestures_.begin(); it != gestures_.end();) {
            const float t = it->end == it->start ? 1.0f
                                                 : std::clamp(static_cast<float>(frame_ - it->start) /
                                                                  static_cast<float>(it->end - it->start),
                                                              0.0f, 1.0f);
            const Engine::Vector2 at = it->from + (it->to - it->from) * t;
            if (it->drag) Engine::Input::QueuePointer({it->finger, PointerPhase::Move, at});
            if (frame_ >= it->end) {
                Engine::Input::QueuePointer({it->finger, PointerPhase::Up, at});
                it = gestures_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = keys_.begin(); it != keys_.end();) {
            if (frame_ >= it->second) {
                Engine::Input::QueueKey(it->first, false);
                it = keys_.erase(it);
            } else {
                ++it;
            }
        }
        std::uniform_int_distribution<int> dice(0, 99);
        const int roll = dice(random_);
        if (roll < 12) {
            // A tap, a hold or a drag with a free finger; now and then a second finger at once.
            for (int finger : {0, 1}) {
                if (finger == 1 && dice(random_) >= 15) break;
                if (std::any_of(gestures_.begin(), gestures_.end(),
                                [&](const Gesture& g) { return g.finger == finger; }))
                    continue;
                Gesture g;
                g.finger = finger;
                g.from = g.to = RandomPoint();
                g.start = frame_;
                const int kind = dice(random_);
                if (kind < 60) {
                    g.end = frame_ + 1;
                } else if (kind < 80) {
                    g.end = frame_ + 1 + dice(random_);
                } else {
                    g.drag = true;
                    g.to = RandomPoint();
                    g.end = frame_ + 2 + dice(random_) / 2;
                }
                Engine::Input::QueuePointer({g.finger, PointerPhase::Down, g.from});
                gestures_.push_back(g);
            }
        } else if (roll < 14) {
            static const char* const keys[] = {"space", "escape", "return", "left", "right", "up",
                                               "down",  "w",      "a",      "s",    "d",     "backspace"};
            const std::string key = keys[dice(random_) % std::size(keys)];
            if (std::none_of(keys_.begin(), keys_.end(), [&](auto& k) { return k.first == key; })) {
                Engine::Input::QueueKey(key, true);
                keys_.emplace_back(key, frame_ + 1 + dice(random_) / 10);
            }
        } else if (roll < 16) {
            std::uniform_real_distribution<float> d(-40, 40);
            Engine::Input::QueueMouseMotion({d(random_), d(random_)});
        }
    }

    void WatchBus() {
        EventBus* bus = Engine::FindFirstObjectByType<EventBus>();
        if (!bus || watched_ == bus) return;
        if (!watched_.IsUnset()) ++reloads_;
        watched_ = bus;
        outcomes_ = 0;
        bus->Bus().Subscribe<LevelLoaded>([this](LevelLoaded&) { ++levels_; });
        bus->Bus().Subscribe<LevelComplete>([this](LevelComplete&) { Outcome(true); });
        bus->Bus().Subscribe<LevelFailed>([this](LevelFailed&) { Outcome(false); });
    }

    void Outcome(bool won) {
        ++(won ? won_ : lost_);
        if (++outcomes_ > 1)
            Violation("a level ended " + std::to_string(outcomes_) + " times (the last one " +
                      (won ? "won" : "lost") + ")");
        checkSaveAt_ = frame_ + 1;  // once the saves of this outcome have run
    }

    void Check() {
        if (!Engine::FindFirstObjectByType<SaveGameSystem>(Engine::FindObjectsInactive::Include)) return;
        const SaveFileData& record = SaveGameSystem::Data();
        if (record.currentStage < highestStage_)
            Violation("the stage went down from " + std::to_string(highestStage_) + " to " +
                      std::to_string(record.currentStage));
        highestStage_ = std::max(highestStage_, record.currentStage);
        if (frame_ == checkSaveAt_ || frame_ % 5000 == 0) CheckSave(record);
    }

    void CheckSave(const SaveFileData& record) {
        const std::string path =
            Engine::Build::IsDevelopment() ? SaveGameSystem::JsonFilePath() : SaveGameSystem::BinFilePath();
        if (!Engine::Files::Exists(path)) return;  // nothing saved yet in this run
        if (SaveGameSystem::Instance().SavePending()) {
            Violation("a save failed on a working disk");
            return;
        }
        try {
            std::optional<SaveFileData> stored = Persistent::LoadFile(path);
            if (!stored || *stored != record)
                Violation("the save file holds " +
                          (stored ? Persistent::DataToJson(*stored) : std::string("nothing")) +
                          ", the game " + Persistent::DataToJson(record));
        } catch (const std::exception& e) {
            Violation(std::string("the save file does not load: ") + e.what());
        }
    }

    void Violation(const std::string& what) {
        ++violations_;
        if (violations_ <= 20) std::printf("monkey: frame %ld: %s\n", frame_, what.c_str());
    }

    const Settings& settings_;
    Engine::Runtime& runtime_;
    std::mt19937 random_;
    Engine::EventToken token_ = 0;
    Engine::Ref<EventBus> watched_;
    std::vector<Gesture> gestures_;
    std::vector<std::pair<std::string, long>> keys_;
    std::vector<long> rss_;
    long frame_ = 0, levels_ = 0, won_ = 0, lost_ = 0, reloads_ = 0, violations_ = 0;
    long checkSaveAt_ = -1;
    int outcomes_ = 0;
    std::int32_t highestStage_ = 0;
};

bool ParseArguments(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        char* end = nullptr;
        if (flag == "--frames")
            s.frames = std::strtol(value.c_str(), &end, 10);
        else if (flag == "--seed")
            s.seed = static_cast<unsigned>(std::strtoul(value.c_str(), &end, 10));
        else if (flag == "--stage")
            s.stage = static_cast<std::int32_t>(std::strtol(value.c_str(), &end, 10));
        else if (flag == "--rss-limit-kb")
            s.rssLimitKb = std::strtol(value.c_str(), &end, 10);
        else if (flag == "--data-dir")
            s.dataDir = value;
        else if (flag == "--scene")
            s.scene = value;
        else
            return false;
        if (end && *end) return false;
    }
    return s.frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!ParseArguments(argc, argv, settings)) {
        std::fprintf(
            stderr,
            "usage: office-hours-monkey --frames N [--seed S] [--data-dir DIR] [--stage N] [--scene NAME] "
            "[--rss-limit-kb K]\n");
        return 2;
    }
    try {
        if (!settings.dataDir.empty()) Engine::Files::SetPersistentDataPath(settings.dataDir);
        if (settings.stage) SaveGameSystem::OverrideStage(*settings.stage);
        // The game's own log lines would drown the monkey's; keep only the last few for a failure.
        std::vector<std::string> lastLines;
        Engine::Log::SetSink([&lastLines](std::string_view line) {
            if (lastLines.size() == 8) lastLines.erase(lastLines.begin());
            lastLines.emplace_back(line);
        });
        Engine::BackendOptions backendOptions;
        backendOptions.headless = true;
        backendOptions.render = false;
        std::unique_ptr<Engine::Backend> backend = Engine::CreateBackend(backendOptions);
        RegisterGameModules();
        Engine::Runtime runtime;
        Engine::Content::Install(runtime);
        int result = 0;
        {
            Monkey monkey(settings, runtime);
            runtime.LoadScene(settings.scene.empty() ? "scenes/Core.json" : settings.scene,
                              Engine::LoadSceneMode::Single);
            for (long frame = 1; frame <= settings.frames; ++frame) {
                monkey.BeforeFrame(frame);
                backend->PollEvents();
                runtime.Tick(1.0f / 60);
                backend->Present();
                monkey.AfterFrame();
            }
            result = monkey.Finish();
        }
        if (result != 0)
            for (const std::string& line : lastLines) std::printf("  game: %s\n", line.c_str());
        return result;
    } catch (const std::exception& e) {
        std::printf("monkey: the game stopped: %s\n", e.what());
        return 1;
    }
}
