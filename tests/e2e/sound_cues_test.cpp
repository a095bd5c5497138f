// The first loop's sounds as a player hears them: scripted runs of the real game with SDL's disk
// audio driver, which writes the device's output stream to a file. Every cue the game starts is
// found in that stream at the position the device played it, and its stretch of the stream is
// checked: heard (not silence), not clipped, no click (no sudden step between samples), and
// silent while the sound switch is off. Runs are paced in real time, as the driver plays.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/Script.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/io/Files.h"
#include "engine/reflect/Content.h"
#include "game/shell/SoundSettings.h"
#include "tests/e2e/WhackRun.h"

namespace fs = std::filesystem;

namespace {

struct Cue {
    std::string name;  // the clip's file name without ".wav"
    std::uint64_t frame;
    std::size_t frames;
    float volume;
    bool muted;
};

const char* const kCues[] = {"button", "whoosh", "wake", "doze", "asleep", "won"};

class SoundCues : public ::testing::Test {
  protected:
    void SetUp() override {
        stream = fs::temp_directory_path() / ("oh-sound-cues-" + std::to_string(::getpid()) + ".raw");
        fs::remove(stream);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", stream.c_str(), 1);
    }
    void TearDown() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        fs::remove(stream);
    }

    // Plays the script in real time; returns the cues started, with the stream written so far
    // in `samples` (interleaved stereo floats).
    std::vector<Cue> Run(const std::string& script) {
        e2e::ScratchData data("sound-cues");
        SaveGameSystem::OverrideStage(LevelList::StageOf("WhackASlacker"));
        auto player = ScriptPlayer::Load(script);
        Engine::HeadlessBackend backend;
        std::vector<Cue> cues;
        {
            Engine::Runtime runtime;
            RegisterGameModules();
            Engine::Content::Install(runtime);
            std::map<const void*, std::string> names;
            for (const char* name : kCues) {
                auto clip = Engine::Content::Load<Engine::AudioClip>(std::string("sounds/") + name + ".wav");
                names[clip->data().get()] = name;
            }
            Engine::AudioOutput& output = Engine::AudioOutput::Current();
            output.played.Add([&](const Engine::PlayedSound& s) {
                auto it = names.find(s.samples.get());
                cues.push_back(Cue{it == names.end() ? "other" : it->second, s.streamFrame,
                                   s.samples->size() / std::size_t(s.channels), s.volume, output.muted()});
            });
            runtime.LoadScene("scenes/Core.json", Engine::LoadSceneMode::Single);
            const auto start = std::chrono::steady_clock::now();
            int extra = 30;
            for (long frame = 0; frame < 60 * 90 && extra > 0; ++frame) {
                player->BeforeFrame(runtime, backend, e2e::kFrame);
                runtime.Tick(e2e::kFrame);
                player->AfterFrame(runtime, backend);
                if (player->Finished()) --extra;
                std::this_thread::sleep_until(start +
                                              std::chrono::microseconds(long((frame + 1) * 1e6 / 60)));
            }
            EXPECT_TRUE(player->Finished()) << script;
            EXPECT_TRUE(output.hasDevice()) << "the disk driver opens a device";
            // Let the device play the last cue to its end before it closes.
            std::uint64_t end = 0;
            for (const Cue& c : cues) end = std::max(end, c.frame + c.frames);
            for (int i = 0; i < 400 && output.FramesMixed() < end + 4096; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            settingsAfter = Engine::Files::IsFile(SoundSettings::Path())
                                ? Engine::Files::ReadAllText(SoundSettings::Path())
                                : std::string();
            saveFiles.clear();
            for (auto& entry : fs::directory_iterator(fs::path(SoundSettings::Path()).parent_path()))
                saveFiles.insert(entry.path().filename().string());
        }
        std::ifstream in(stream, std::ios::binary);
        samples.assign(std::istreambuf_iterator<char>(in), {});
        return cues;
    }

    // The cue's stretch of the stream: its frames as played, both channels.
    std::vector<float> Stretch(const Cue& cue) const {
        const auto* all = reinterpret_cast<const float*>(samples.data());
        std::size_t total = samples.size() / sizeof(float);
        std::vector<float> out;
        for (std::size_t i = cue.frame * 2; i < (cue.frame + cue.frames) * 2 && i < total; ++i)
            out.push_back(all[i]);
        return out;
    }

    fs::path stream;
    std::string samples;
    std::string settingsAfter;
    std::set<std::string> saveFiles;
};

struct Level {
    float peak = 0, rms = 0, step = 0;
};

Level Measure(const std::vector<float>& stereo) {
    Level l;
    double sum = 0;
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        l.peak = std::max(l.peak, std::abs(stereo[i]));
        sum += double(stereo[i]) * stereo[i];
        if (i >= 2) l.step = std::max(l.step, std::abs(stereo[i] - stereo[i - 2]));
    }
    l.rms = stereo.empty() ? 0 : float(std::sqrt(sum / double(stereo.size())));
    return l;
}

// OH_SOUND_REPORT=1 prints every cue with its measurements.
void Report(const Cue& cue, const std::vector<float>& stretch) {
    if (!std::getenv("OH_SOUND_REPORT")) return;
    Level l = Measure(stretch);
    std::printf("%-7s at %8.3f s%s: rms %.3f, peak %.3f, largest step %.4f\n", cue.name.c_str(),
                double(cue.frame) / Engine::Audio::kSampleRate, cue.muted ? " (muted)" : "", double(l.rms),
                double(l.peak), double(l.step));
}

void CheckHeard(const Cue& cue, const std::vector<float>& stretch) {
    SCOPED_TRACE(cue.name + " at stream frame " + std::to_string(cue.frame));
    ASSERT_EQ(stretch.size(), cue.frames * 2) << "the stream holds the whole cue";
    Level l = Measure(stretch);
    EXPECT_GT(l.rms, 0.01f) << "heard, not silence";
    EXPECT_LT(l.peak, 0.9f) << "well below full scale: no clipping";
    EXPECT_LT(l.step, 0.2f) << "no click";
}

}  // namespace

TEST_F(SoundCues, EveryCueOfALostLevelIsHeardAndTheSwitchSilencesThem) {
    std::vector<Cue> cues = Run("tests/e2e/sound_cues.script");
    std::set<std::string> heard;
    int silentClicks = 0;
    for (const Cue& cue : cues) {
        std::vector<float> stretch = Stretch(cue);
        Report(cue, stretch);
        if (cue.muted) {
            SCOPED_TRACE(cue.name + " while muted");
            // The first few milliseconds may still carry the glide down of the switch's own click.
            std::vector<float> after(stretch.begin() + std::min<std::ptrdiff_t>(stretch.size(), 2 * 600),
                                     stretch.end());
            EXPECT_LT(Measure(after).peak, 0.002f) << "silent while the sound is off";
            ++silentClicks;
            continue;
        }
        CheckHeard(cue, stretch);
        heard.insert(cue.name);
    }
    for (const char* name : {"button", "whoosh", "wake", "doze", "asleep"})
        EXPECT_TRUE(heard.count(name)) << name << " was not played where it should be";
    EXPECT_GE(silentClicks, 3) << "the switch's own click and the shop's clicks while the sound was off";
    // The whole stream: never clipped, never a click.
    std::vector<float> all(reinterpret_cast<const float*>(samples.data()),
                           reinterpret_cast<const float*>(samples.data()) + samples.size() / sizeof(float));
    Level whole = Measure(all);
    EXPECT_LT(whole.peak, 0.9f);
    EXPECT_LT(whole.step, 0.2f);
    // The switch's choice is remembered in its own file beside the save, and it ended on.
    EXPECT_NE(settingsAfter.find("\"muted\": false"), std::string::npos) << settingsAfter;
    EXPECT_FALSE(saveFiles.count("data.bin")) << "a lost level and the switch write no save record";
}

TEST_F(SoundCues, AWonLevelPlaysTheJingle) {
    std::vector<Cue> cues = Run("tests/e2e/whack_win.script");
    bool won = false;
    for (const Cue& cue : cues) {
        ASSERT_FALSE(cue.muted);
        Report(cue, Stretch(cue));
        CheckHeard(cue, Stretch(cue));
        won = won || cue.name == "won";
    }
    EXPECT_TRUE(won);
}
