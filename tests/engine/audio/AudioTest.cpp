/*
 * Checks sound from file bytes to the mixed stream. WAV files are built in memory, written to a
 * temporary folder and loaded into clips at the mix rate; the mixer is driven directly by calling
 * Mix, so its output can be compared frame by frame; sources are run by ticking a Runtime, with
 * and without a sound device. Mixed buffers are interleaved stereo, so frame f sits at 2 * f and 2
 * * f + 1. Content roots, the log sink and the driver variable are shared by the whole process, so
 * the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "tests/ModuleSetup.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterAudioModule(); });

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// A WAV file's bytes. `sample(frame, channel)` gives values in [-1, 1].
std::string Wav(int rate, int channels, int bits, int frames, const std::function<double(int, int)>& sample) {
    std::string out;
    // Writes the lowest byte first, as WAV requires, whatever the byte order of the host.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    const int format = bits == 32 ? 3 : 1;  // IEEE float or PCM
    const std::uint32_t data = std::uint32_t(frames * channels * bits / 8);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    put(36 + data, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(rate, 4);
    // Bytes per second, then bytes per frame. For stereo 16-bit at 44100 Hz these are 176400 and
    // 4.
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    out += "data";
    put(data, 4);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            double v = sample(f, c);
            // 8-bit samples are unsigned with silence at 128, so -0.5 becomes 64.5 and rounds to
            // 65. The wider formats are signed.
            if (bits == 8) put(std::uint8_t(std::lround(128 + v * 127)), 1);
            // Going through int16_t first keeps the two's complement bits of negative samples.
            if (bits == 16) put(std::uint16_t(std::int16_t(std::lround(v * 32767))), 2);
            if (bits == 32) {
                float x = float(v);
                std::uint32_t raw;
                // Copies the bit pattern of the float; a plain conversion would store its value as
                // an integer.
                std::memcpy(&raw, &x, 4);
                put(raw, 4);
            }
        }
    return out;
}

// Owns a fresh folder for one test and deletes it with its contents at the end of the scope, also
// when an assertion returns early.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and the final
        // name is read back from that same string.
        std::string pattern = (fs::temp_directory_path() / "oh-audio-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which matters inside
        // a destructor.
        fs::remove_all(path, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        fs::path file = path / name;
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Binary mode keeps the bytes as they
        // are.
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
};

// Redirects the log for as long as it lives and puts the earlier sink back afterwards. The sink
// holds this object's address, so the object must not be copied or moved while installed.
struct LogCapture {
    std::vector<std::string> lines;
    Log::Sink previous;
    LogCapture() {
        previous = Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { Log::SetSink(previous); }
};

// Largest magnitude over all channels; a clip without samples gives 0.
float Peak(const AudioClip& clip) {
    float peak = 0;
    for (float v : *clip.data()) peak = std::max(peak, std::abs(v));
    return peak;
}

std::shared_ptr<AudioClip> Tone(float seconds) {
    // The frame count is cut to a whole number before it is doubled, so the data never ends in
    // half a stereo frame.
    return AudioClip::FromSamples(std::vector<float>(std::size_t(seconds * Audio::kSampleRate) * 2, 0.1f));
}

}  // namespace

TEST(AudioClip, LoadsTheGameSoundsFromContent) {
    Runtime rt;
    struct Case {
        const char* path;
        float seconds;
    };
    for (Case c : {Case{"sounds/click.wav", 0.03f}, Case{"sounds/glass_break.wav", 1.1f},
                   Case{"sounds/shot.wav", 0.6f}}) {
        auto clip = Content::Load<AudioClip>(c.path);
        ASSERT_NE(clip, nullptr) << c.path;
        EXPECT_EQ(clip->assetPath, c.path);
        // The length may be off by two frames at the mix rate, which leaves room for rounding in
        // the resampler.
        EXPECT_NEAR(clip->length(), c.seconds, 2.0f / Audio::kSampleRate) << c.path;
        // Loud, with headroom left for the resampler's overshoot.
        EXPECT_GT(Peak(*clip), 0.5f) << c.path;
        EXPECT_LE(Peak(*clip), 1.0f) << c.path;
        EXPECT_EQ(Content::LoadAsset(c.path), clip) << "one shared clip per path";
    }
}

TEST(AudioClip, ConvertsEveryRateAndLayoutToTheMixFormat) {
    TempFolder folder;
    struct Case {
        const char* name;
        int rate, channels, bits;
        float left, right;  // constant levels written to the file (mono: left)
    };
    const Case cases[] = {
        {"mono 22050 Hz 16-bit", 22050, 1, 16, 0.5f, 0.5f},
        {"stereo 44100 Hz 16-bit", 44100, 2, 16, 0.5f, -0.25f},
        {"mono 8000 Hz 8-bit", 8000, 1, 8, -0.5f, -0.5f},
        {"stereo 48000 Hz float", 48000, 2, 32, 0.75f, -0.125f},
    };
    for (const Case& c : cases) {
        // The rates in the table all divide by 5 without remainder, so each file is exactly 0.2 s
        // long, for example 1600 frames at 8000 Hz.
        const int frames = c.rate / 5;  // 0.2 s
        std::string file = folder.Write(std::string(c.name) + ".wav",
                                        Wav(c.rate, c.channels, c.bits, frames, [&](int, int channel) {
                                            return channel == 0 ? c.left : c.right;
                                        }));
        auto clip = AudioClip::LoadWav(file);
        EXPECT_EQ(clip->channels(), c.channels) << c.name << ": a mono file stays mono";
        EXPECT_EQ(clip->frequency(), Audio::kSampleRate) << c.name;
        EXPECT_NEAR(clip->length(), 0.2f, 2.0f / Audio::kSampleRate) << c.name;
        // samples() counts frames, not single values. The check stops the test before the indexing
        // below could leave the buffer.
        ASSERT_EQ(clip->data()->size(), clip->samples() * std::size_t(c.channels)) << c.name;
        // Mid-clip, away from the resampler's edges, the levels come through unchanged.
        const std::vector<float>& s = *clip->data();
        // Halving before multiplying puts the index on the first channel of a frame, so middle + 1
        // is the right side of the same frame.
        std::size_t middle = clip->samples() / 2 * std::size_t(c.channels);
        EXPECT_NEAR(s[middle], c.left, 0.01f) << c.name;
        if (c.channels == 2) {
            EXPECT_NEAR(s[middle + 1], c.right, 0.01f) << c.name;
        }
    }
}

TEST(AudioClip, BrokenFilesRaiseErrorsNamingTheFile) {
    TempFolder folder;
    std::string good = Wav(22050, 1, 16, 2205, [](int f, int) { return std::sin(f * 0.1); });
    std::string noChannels = good;
    // Byte 22 is the low byte of the channel count: 12 bytes of RIFF header, 8 of chunk header and
    // 2 of format come before it. The high byte is already 0, so the count becomes 0.
    noChannels[22] = 0;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // The text is 52 bytes, longer than the 44-byte header, so length alone cannot reject it. A
    // cut at 30 falls inside the format chunk, and the cut data still announces its full 4410
    // bytes.
    const Case cases[] = {
        {"empty.wav", "", "expected a complete RIFF/WAVE file"},
        {"text.wav", "this is not a sound at all, just some text in a file",
         "expected a complete RIFF/WAVE file"},
        {"header_cut.wav", good.substr(0, 30), "expected a complete RIFF/WAVE file"},
        {"data_cut.wav", good.substr(0, good.size() - 1000), "expected a complete RIFF/WAVE file"},
        {"no_channels.wav", noChannels, "expected a complete RIFF/WAVE file"},
    };
    for (const Case& c : cases) {
        std::string file = folder.Write(c.name, c.bytes);
        try {
            AudioClip::LoadWav(file);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.File(), file) << c.name;
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    try {
        AudioClip::LoadWav((folder.path / "missing.wav").string());
        ADD_FAILURE() << "a missing file loaded";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.wav: cannot open the sound file"), std::string::npos)
            << e.what();
    }

    // Through the content loader: a broken clip referenced by path, and one that is not there.
    Runtime rt;
    // The roots are global, so they are saved here and restored at the end. The checks in between
    // do not leave the test when they fail, so the restoring line is still reached.
    auto roots = Content::Roots();
    Content::SetRoots({folder.path.string()});
    // A file that exists but cannot be read as a sound and a path that no root has are told apart
    // by exception type.
    EXPECT_THROW(Content::LoadAsset("text.wav"), ContentError);
    EXPECT_THROW(Content::LoadAsset("sounds/nothing.wav"), ContentNotFoundError);
    Content::SetRoots(roots);
}

TEST(AudioMixer, SumsScalesLoopsAndStops) {
    AudioMixer mixer;
    auto constant = std::make_shared<const std::vector<float>>(20, 0.25f);  // 10 frames
    auto ramp = std::make_shared<const std::vector<float>>(
        std::vector<float>{0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, 0.4f, -0.4f});  // 4 frames
    // A constant of 10 frames ends within the 12 mixed below, while the looped ramp of 4 goes
    // round exactly three times. The ramp's right side is negated, so swapped or merged channels
    // would show.
    VoiceId once = mixer.Play(constant, 1, false);
    VoiceId looped = mixer.Play(ramp, 0.5f, true);

    std::vector<float> out(2 * 12);
    mixer.Mix(out.data(), 12);
    for (int f = 0; f < 12; ++f) {
        float ring = 0.05f * float(f % 4 + 1);  // the looped ramp at half volume
        float base = f < 10 ? 0.25f : 0.0f;
        EXPECT_NEAR(out[2 * f], base + ring, 1e-6f) << "frame " << f;
        EXPECT_NEAR(out[2 * f + 1], base - ring, 1e-6f) << "frame " << f;
    }
    EXPECT_FALSE(mixer.IsPlaying(once));
    EXPECT_TRUE(mixer.IsPlaying(looped));
    // A voice that has ended still counts until Collect removes it.
    EXPECT_EQ(mixer.VoiceCount(), 2u);
    mixer.Collect();
    EXPECT_EQ(mixer.VoiceCount(), 1u);

    mixer.SetVolume(looped, 7);  // clamped to full volume
    mixer.Mix(out.data(), 1);
    EXPECT_NEAR(out[0], 0.1f, 1e-6f);  // the loop went on where it was: its first frame again
    // One frame of the ramp was just played, so without looping 0.2, 0.3 and 0.4 remain: frame 2
    // is the last sound and frame 3 is silent.
    mixer.SetLoop(looped, false);
    mixer.Mix(out.data(), 12);
    EXPECT_NEAR(out[2 * 2], 0.4f, 1e-6f);
    EXPECT_EQ(out[2 * 3], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(looped));

    // Loud voices clip at full scale; stopped ones fall silent.
    auto loud = std::make_shared<const std::vector<float>>(8, 0.8f);
    VoiceId a = mixer.Play(loud, 1, true);
    mixer.Play(loud, 1, true);
    mixer.Mix(out.data(), 2);
    // The sum is 0.8 + 0.8 = 1.6, limited to 1.
    EXPECT_EQ(out[0], 1.0f);
    mixer.Stop(a);  // fades out over the release instead of cutting off
    std::vector<float> release(2 * Audio::kReleaseFrames);
    // Mixes the whole fade into a buffer that is not looked at, so that the next frames hold the
    // remaining voice alone.
    mixer.Mix(release.data(), Audio::kReleaseFrames);
    mixer.Mix(out.data(), 2);
    EXPECT_NEAR(out[0], 0.8f, 1e-6f);
    mixer.Play(nullptr, 1, true);  // nothing to play is harmless
    mixer.Mix(out.data(), 2);
    EXPECT_NEAR(out[0], 0.8f, 1e-6f);
}

TEST(AudioSource, PlaysForTheClipsLengthWithOrWithoutADevice) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer from getenv. Later the pointer just tells
    // whether the variable was set at all.
    std::string saved = before ? before : "";
    for (const char* driver : {"dummy", "no_such_driver"}) {
        // Set before the Runtime is created, so that whatever opens the device sees this driver.
        // The log capture also comes first and therefore outlives the Runtime.
        setenv("SDL_AUDIODRIVER", driver, 1);
        LogCapture log;
        Runtime rt;
        Scene& scene = rt.CreateScene("Sound");
        GameObject* gun = GameObject::Create("Gun", &scene);
        auto* source = gun->AddComponent<AudioSource>();
        source->clip = Tone(0.1f);
        EXPECT_FALSE(source->isPlaying()) << driver;
        rt.Tick(0.02f);

        source->Play();
        EXPECT_TRUE(source->isPlaying()) << driver;
        rt.Tick(0.05f);
        EXPECT_TRUE(source->isPlaying()) << driver;
        // By the end of the next tick 0.13 s have passed since the first Play, longer than the 0.1
        // s clip, so still playing proves the restart. Another 0.03 s brings the second run to
        // 0.11 s and it is over.
        source->Play();  // restarts
        rt.Tick(0.08f);
        EXPECT_TRUE(source->isPlaying()) << driver;
        rt.Tick(0.03f);
        EXPECT_FALSE(source->isPlaying()) << driver;

        rt.clock().SetTimeScale(0);  // sounds run on unscaled time
        source->loop = true;
        source->Play();
        // Ten passes of the 0.1 s clip, with scaled time standing still throughout.
        rt.Tick(1.0f);
        EXPECT_TRUE(source->isPlaying()) << driver;
        source->loop = false;  // the current pass plays out
        // Ending the loop lets the pass finish: 0.09 s is still inside it and 0.11 s is past it.
        rt.Tick(0.09f);
        EXPECT_TRUE(source->isPlaying()) << driver;
        rt.Tick(0.02f);
        EXPECT_FALSE(source->isPlaying()) << driver;

        source->Play();
        source->Stop();
        EXPECT_FALSE(source->isPlaying()) << driver;
        source->Play();
        gun->SetActive(false);
        EXPECT_FALSE(source->isPlaying()) << driver;

        // playOnAwake starts the clip whenever the source becomes enabled.
        source->playOnAwake = true;
        gun->SetActive(true);
        EXPECT_TRUE(source->isPlaying()) << driver;
        source->clip = nullptr;
        // Playing without a clip also ends the sound that playOnAwake had started.
        source->Play();
        EXPECT_FALSE(source->isPlaying()) << driver;

        bool device = AudioOutput::Current().hasDevice();
        if (std::string(driver) == "no_such_driver") {
            EXPECT_FALSE(device);
            // Several sounds were started without a device, yet there is a single line in the log.
            ASSERT_EQ(log.lines.size(), 1u) << "reported once";
            EXPECT_NE(log.lines[0].find("sounds stay silent"), std::string::npos) << log.lines[0];
        }
    }
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioSource, SceneFromContentPlaysItsClipOnAwake) {
    TempFolder folder;
    // Gun leaves playOnAwake out and is expected to play, so the default is on; Quiet turns it
    // off.
    folder.Write("scenes/Shooting.json", R"({"objects": [
        {"name": "Gun", "components": [
            {"type": "AudioSource", "clip": {"asset": "sounds/shot.wav"}, "volume": 0.5}]},
        {"name": "Quiet", "components": [
            {"type": "AudioSource", "clip": {"asset": "sounds/click.wav"}, "playOnAwake": false}]}]})");
    auto roots = Content::Roots();
    // Two roots: the scene comes from the temporary folder and the sounds from the source tree.
    Content::SetRoots({folder.path.string(), std::string(OH_SOURCE_DIR) + "/content"});
    {
        Runtime rt;
        Content::Install(rt);
        rt.LoadScene("Shooting", LoadSceneMode::Single);
        rt.Tick(0.1f);
        auto* gun = rt.ActiveScene()->Find("Gun")->GetComponent<AudioSource>();
        auto* quiet = rt.ActiveScene()->Find("Quiet")->GetComponent<AudioSource>();
        EXPECT_FLOAT_EQ(gun->volume, 0.5f);
        EXPECT_TRUE(gun->isPlaying());
        EXPECT_FALSE(quiet->isPlaying());
        // 0.1 + 0.45 = 0.55 s, just short of the end; the next tick reaches 0.75 s.
        rt.Tick(0.45f);  // the shot lasts 0.6 s from the load
        EXPECT_TRUE(gun->isPlaying());
        rt.Tick(0.2f);
        EXPECT_FALSE(gun->isPlaying());
    }
    Content::SetRoots(roots);
}

// The largest jump between two neighbouring frames of one channel: a click is a jump.
float LargestStep(const std::vector<float>& stereo, float before = 0) {
    float largest = 0, previous = before;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        largest = std::max(largest, std::abs(stereo[i] - previous));
        previous = stereo[i];
    }
    return largest;
}

// A mono voice is heard alike on both sides, scaled, looped and faded out as a stereo one is, and
// sums with a stereo voice; a channel count the mixer does not know is a silent voice.
TEST(AudioMixer, MonoVoicesPlayOnBothSides) {
    AudioMixer mixer;
    auto mono = std::make_shared<const std::vector<float>>(std::vector<float>{0.1f, 0.2f, 0.3f});  // 3 frames
    auto stereo = std::make_shared<const std::vector<float>>(std::vector<float>(2 * 8, 0.25f));
    // The last argument is the channel count. The stereo voice below omits it and its 16 values
    // last 8 frames, so the default is two channels.
    VoiceId looped = mixer.Play(mono, 0.5f, true, 1);
    mixer.Play(stereo, 1, false);
    EXPECT_FALSE(mixer.IsPlaying(mixer.Play(mono, 1, false, 3))) << "three channels";
    std::vector<float> out(2 * 10);
    mixer.Mix(out.data(), 10);
    for (int f = 0; f < 10; ++f) {
        // Frame 4, for example, holds the second mono sample: 0.5 * 0.2 + 0.25 = 0.35. From frame
        // 8 on the mono loop is alone.
        const float level = 0.5f * 0.1f * float(f % 3 + 1) + (f < 8 ? 0.25f : 0.0f);
        EXPECT_NEAR(out[2 * f], level, 1e-6f) << "frame " << f;
        EXPECT_NEAR(out[2 * f + 1], level, 1e-6f) << "frame " << f;
    }
    EXPECT_TRUE(mixer.IsPlaying(looped));

    AudioMixer fading;
    auto held = std::make_shared<const std::vector<float>>(std::vector<float>(4800, 0.5f));
    VoiceId voice = fading.Play(held, 1, true, 1);
    fading.Mix(out.data(), 10);
    fading.Stop(voice);
    std::vector<float> tail(2 * (Audio::kReleaseFrames + 8));
    fading.Mix(tail.data(), Audio::kReleaseFrames + 8);
    EXPECT_NEAR(tail[0], tail[1], 1e-6f);
    // Falling from 0.5 to 0 within the release while no step exceeds 0.5 / kReleaseFrames leaves
    // room for little but a straight line. Passing 0.5 includes the step from the last buffer into
    // this one.
    EXPECT_LE(LargestStep(tail, 0.5f), 0.5f / Audio::kReleaseFrames + 1e-6f) << "a fade, not a cut";
    EXPECT_EQ(tail[2 * Audio::kReleaseFrames], 0.0f);
    EXPECT_EQ(tail[2 * Audio::kReleaseFrames + 1], 0.0f);
}

TEST(AudioMixer, StoppingAndMutingGlideInsteadOfClicking) {
    AudioMixer mixer;
    auto loud = std::make_shared<const std::vector<float>>(2 * 4800, 0.5f);  // a held level
    VoiceId voice = mixer.Play(loud, 1, true);
    std::vector<float> out(2 * 64);
    mixer.Mix(out.data(), 64);
    EXPECT_EQ(out[2 * 63], 0.5f);

    mixer.Stop(voice);
    // The caller sees the voice as stopped although its fade has not been mixed yet.
    EXPECT_FALSE(mixer.IsPlaying(voice)) << "stopped at once for the caller";
    std::vector<float> tail(2 * (Audio::kReleaseFrames + 8));
    mixer.Mix(tail.data(), Audio::kReleaseFrames + 8);
    EXPECT_LE(LargestStep(tail, 0.5f), 0.5f / Audio::kReleaseFrames + 1e-6f) << "a fade, not a cut";
    EXPECT_EQ(tail[tail.size() - 2], 0.0f) << "silent after the release";

    // Muting and unmuting: the whole mix glides to silence and back.
    mixer.Play(loud, 1, true);
    mixer.SetMasterGain(0);
    // Setting the gain gives a target; the glide happens inside Mix, and the gain counts as
    // settled once that has finished.
    EXPECT_FALSE(mixer.MasterSettled());
    std::vector<float> muting(2 * (Audio::kReleaseFrames + 8));
    mixer.Mix(muting.data(), Audio::kReleaseFrames + 8);
    EXPECT_LE(LargestStep(muting, 0.5f), 0.5f / Audio::kReleaseFrames + 1e-6f);
    EXPECT_EQ(muting[muting.size() - 2], 0.0f);
    EXPECT_TRUE(mixer.MasterSettled());
    mixer.SetMasterGain(1);
    mixer.Mix(muting.data(), Audio::kReleaseFrames + 8);
    EXPECT_LE(LargestStep(muting, 0.0f), 0.5f / Audio::kReleaseFrames + 1e-6f);
    // No voice was started after muting, so reaching 0.5 again shows that the looped voice kept
    // running through the silence.
    EXPECT_EQ(muting[muting.size() - 2], 0.5f);

    // The stream position counts every frame mixed.
    EXPECT_EQ(mixer.FramesMixed(), std::uint64_t(64 + 3 * (Audio::kReleaseFrames + 8)));
}
