// make_sounds: synthesises the game's short sound effects and writes them as WAV files (16-bit
// PCM, mono, 44.1 kHz) into content/sounds/, or into the folder given as the only argument.
//
//   click.wav        a short UI tick
//   glass_break.wav  a pane shattering: a crack, then falling shards ringing
//   shot.wav         the demo gun: a sharp crack over a low thump
//   sling.wav        the slingshot let go: a rubber twang falling in pitch, with a breath of air
//   thud.wav         a paper ball against a wall: a soft, low knock
//   turn.wav         a strip of the stock chart turned over: a short paper swish
//   pour.wav         work handed out while the press lasts: sheets shuffling, looped
//   place.wav        an appointment dropped into the calendar: a soft wooden tock
//
// and the first loop's cues, mixed quietly (peaks well below full scale) and shaped so that each
// starts and ends in silence (a few milliseconds of fade at both ends, so none clicks):
//
//   button.wav       a soft tap for every button
//   wake.wav         a worker woken: a bright upward blip
//   doze.wav         a worker close to falling asleep: a slow rising wobble
//   asleep.wav       a worker fast asleep, the level lost: a dull falling two-note
//   won.wav          the level won: a bright four-note jingle
//   whoosh.wav       the screen fading: a soft swell of air
//
// The noise comes from a fixed-seed generator, so every run writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    // Uniform in [-1, 1).
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 2147483648.0 - 1.0;
    }
    double Between(double lo, double hi) { return lo + (Next() + 1) * 0.5 * (hi - lo); }

  private:
    std::uint32_t state_;
};

using Sound = std::vector<double>;

Sound Silence(double seconds) {
    return Sound(std::size_t(seconds * kRate), 0.0);
}

void Normalize(Sound& s, double peak) {
    double loudest = 0;
    for (double v : s) loudest = std::max(loudest, std::abs(v));
    if (loudest > 0)
        for (double& v : s) v *= peak / loudest;
}

// Fades the last few milliseconds so that no sound ends on a click of its own.
void FadeOut(Sound& s, double seconds) {
    std::size_t n = std::min(s.size(), std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= double(i) / double(n);
}

// Raised-cosine fades at both ends: the first and last samples are exactly 0, and the slope
// stays gentle, so a cue never starts or ends on a step.
void SoftEdges(Sound& s, double in, double out) {
    std::size_t a = std::min(s.size(), std::size_t(in * kRate));
    std::size_t b = std::min(s.size(), std::size_t(out * kRate));
    for (std::size_t i = 0; i < a; ++i) s[i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(a));
    for (std::size_t i = 0; i < b; ++i)
        s[s.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(b));
}

// A quiet cue: normalised to `peak` (well below full scale) with soft edges.
Sound Cue(Sound s, double peak, double in = 0.004, double out = 0.02) {
    SoftEdges(s, in, out);
    Normalize(s, peak);
    return s;
}

// A tone whose pitch glides from `from` to `to` Hz, with a few harmonics for warmth.
void AddTone(Sound& s, double start, double seconds, double from, double to, double amplitude, double decay,
             const std::vector<double>& harmonics = {1.0}) {
    double phase = 0;
    std::size_t first = std::size_t(start * kRate), n = std::size_t(seconds * kRate);
    for (std::size_t i = 0; i < n && first + i < s.size(); ++i) {
        double t = double(i) / kRate;
        double f = from + (to - from) * (t / seconds);
        phase += 2 * kPi * f / kRate;
        double v = 0;
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            v += harmonics[h] * std::sin(phase * double(h + 1));
        double envelope = std::exp(-t / decay) * std::min(1.0, t / 0.004);
        double tail = std::min(1.0, double(n - i) / (0.01 * kRate));  // each note ends softly too
        s[first + i] += amplitude * envelope * tail * v;
    }
}

Sound Button() {
    Sound s = Silence(0.07);
    AddTone(s, 0, 0.07, 1500, 1300, 1.0, 0.012, {1.0, 0.25});
    return Cue(s, 0.3, 0.0015, 0.015);
}

Sound Wake() {
    Sound s = Silence(0.24);
    AddTone(s, 0, 0.24, 440, 1040, 1.0, 0.09, {1.0, 0.35, 0.1});
    return Cue(s, 0.42);
}

Sound Doze() {
    Sound s = Silence(0.7);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double f = 260 + 220 * (t / 0.7) + 18 * std::sin(2 * kPi * 7 * t);  // rising, wobbling
        phase += 2 * kPi * f / kRate;
        double swell = std::sin(kPi * t / 0.7);
        s[i] = swell * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }
    return Cue(s, 0.32, 0.02, 0.05);
}

Sound Asleep() {
    Sound s = Silence(1.1);
    AddTone(s, 0.0, 0.45, 392, 370, 1.0, 0.3, {1.0, 0.5, 0.2});
    AddTone(s, 0.42, 0.68, 330, 262, 1.0, 0.35, {1.0, 0.5, 0.2});
    return Cue(s, 0.42, 0.005, 0.12);
}

Sound Won() {
    Sound s = Silence(1.05);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C5 E5 G5 C6
    for (int k = 0; k < 4; ++k)
        AddTone(s, 0.11 * k, 1.05 - 0.11 * k, notes[k], notes[k], k == 3 ? 1.0 : 0.8, k == 3 ? 0.35 : 0.16,
                {1.0, 0.3, 0.12});
    return Cue(s, 0.42, 0.003, 0.15);
}

Sound Whoosh() {
    Sound s = Silence(0.6);
    Noise noise(99);
    // Noise through a resonator whose pitch sweeps up and back: air rushing past.
    double y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double f = 500 + 1300 * std::sin(kPi * t / 0.6);
        double r = 0.985, w = 2 * kPi * f / kRate;
        double y = noise.Next() * (1 - r) + 2 * r * std::cos(w) * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        s[i] = y * std::pow(std::sin(kPi * t / 0.6), 2.0);
    }
    return Cue(s, 0.25, 0.02, 0.05);
}

Sound Click() {
    Sound s = Silence(0.03);
    Noise noise(7);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        s[i] = (0.7 * std::sin(2 * kPi * 3200 * t) + 0.3 * noise.Next()) * std::exp(-t / 0.004);
    }
    Normalize(s, 0.8);
    FadeOut(s, 0.002);
    return s;
}

Sound GlassBreak() {
    Sound s = Silence(1.1);
    Noise noise(2024);
    // The crack: bright noise (a first difference keeps only the highs), gone within 30 ms.
    double previous = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double n = noise.Next();
        s[i] += (n - previous) * 0.8 * std::exp(-t / 0.012);
        previous = n;
    }
    // Shards: short inharmonic rings starting at random moments, thinning out over time.
    for (int k = 0; k < 40; ++k) {
        double onset = std::pow(noise.Between(0, 1), 2.0) * 0.7;
        double frequency = noise.Between(2200, 7500);
        double decay = noise.Between(0.02, 0.12);
        double amplitude = noise.Between(0.15, 0.5) * (1.0 - onset);
        for (std::size_t i = std::size_t(onset * kRate); i < s.size(); ++i) {
            double t = double(i) / kRate - onset;
            double envelope = amplitude * std::exp(-t / decay);
            if (envelope < 1e-4) break;
            s[i] += envelope *
                    (std::sin(2 * kPi * frequency * t) + 0.4 * std::sin(2 * kPi * frequency * 2.76 * t));
        }
    }
    Normalize(s, 0.85);
    FadeOut(s, 0.05);
    return s;
}

Sound Shot() {
    Sound s = Silence(0.6);
    Noise noise(45);
    double low = 0, phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double n = noise.Next();
        low += (n - low) * 0.08;  // one-pole low pass: the body of the blast
        double crack = n * std::exp(-t / 0.004);
        double blast = low * 3.0 * std::exp(-t / 0.08);
        phase += 2 * kPi * (45 + 90 * std::exp(-t / 0.03)) / kRate;  // a thump falling in pitch
        double thump = std::sin(phase) * 0.8 * std::exp(-t / 0.12);
        s[i] = crack + blast + thump;
    }
    Normalize(s, 0.85);
    FadeOut(s, 0.05);
    return s;
}

// The level cues are quiet (peaks well below full scale) and start and end in silence.
void Edges(Sound& s, double in, double out) {
    std::size_t a = std::min(s.size(), std::size_t(in * kRate)),
                b = std::min(s.size(), std::size_t(out * kRate));
    for (std::size_t i = 0; i < a; ++i) s[i] *= double(i) / double(a);
    for (std::size_t i = 0; i < b; ++i) s[s.size() - 1 - i] *= double(i) / double(b);
}

Sound Sling() {
    Sound s = Silence(0.4);
    Noise noise(91);
    double phase = 0, air = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double pitch = 180 * std::exp(-t / 0.25) + 70;  // the band slackening
        phase += 2 * kPi * pitch * (1 + 0.02 * std::sin(2 * kPi * 28 * t)) / kRate;
        double twang = (std::sin(phase) + 0.3 * std::sin(2 * phase)) * std::exp(-t / 0.09);
        air += (noise.Next() - air) * 0.15;
        double whoosh = air * 1.5 * std::exp(-std::pow((t - 0.08) / 0.06, 2));
        s[i] = twang + whoosh;
    }
    Edges(s, 0.003, 0.04);
    Normalize(s, 0.45);
    return s;
}

Sound Thud() {
    Sound s = Silence(0.22);
    Noise noise(13);
    double phase = 0, low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        phase += 2 * kPi * (60 + 60 * std::exp(-t / 0.02)) / kRate;
        low += (noise.Next() - low) * 0.05;
        s[i] = std::sin(phase) * std::exp(-t / 0.05) + low * 2.0 * std::exp(-t / 0.015);
    }
    Edges(s, 0.002, 0.04);
    Normalize(s, 0.5);
    return s;
}

Sound Turn() {
    Sound s = Silence(0.2);
    Noise noise(77);
    double low = 0, band = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double n = noise.Next();
        low += (n - low) * 0.35;      // drop the hiss above the paper's rustle
        band += (low - band) * 0.04;  // and the rumble below it
        double swish = (low - band) * std::sin(kPi * std::min(1.0, t / 0.2));
        s[i] = swish * (1 + 0.5 * std::sin(2 * kPi * 45 * t));  // the flutter of the turning strip
    }
    Edges(s, 0.004, 0.03);
    Normalize(s, 0.35);
    return s;
}

Sound Pour() {
    // Four sheets slide off the pile in one loop; each is a short swish of filtered noise.
    Sound s = Silence(0.48);
    Noise noise(5);
    double low = 0, band = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double n = noise.Next();
        low += (n - low) * 0.3;
        band += (low - band) * 0.05;
        double sheet = std::fmod(t, 0.12) / 0.12;  // where in the current sheet's slide
        s[i] = (low - band) * std::sin(kPi * sheet) * (0.8 + 0.2 * std::sin(2 * kPi * 3 * t));
    }
    Edges(s, 0.004, 0.004);
    Normalize(s, 0.3);
    return s;
}

Sound Place() {
    Sound s = Silence(0.16);
    Noise noise(29);
    double phase = 0, low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        phase += 2 * kPi * (420 + 180 * std::exp(-t / 0.01)) / kRate;
        low += (noise.Next() - low) * 0.2;
        s[i] = std::sin(phase) * std::exp(-t / 0.035) + low * 0.8 * std::exp(-t / 0.008);
    }
    Edges(s, 0.002, 0.03);
    Normalize(s, 0.4);
    return s;
}

void Put(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(char((value >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::filesystem::path& path, const Sound& s) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::uint32_t dataBytes = std::uint32_t(s.size() * 2);
    out.write("RIFF", 4);
    Put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    Put(out, 16, 4);         // format chunk size
    Put(out, 1, 2);          // PCM
    Put(out, 1, 2);          // mono
    Put(out, kRate, 4);      // frames per second
    Put(out, kRate * 2, 4);  // bytes per second
    Put(out, 2, 2);          // bytes per frame
    Put(out, 16, 2);         // bits per sample
    out.write("data", 4);
    Put(out, dataBytes, 4);
    for (double v : s) {
        auto sample = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        Put(out, std::uint16_t(sample), 2);
    }
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = argc > 1 ? argv[1] : std::string(OH_SOURCE_DIR) + "/content/sounds";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    const std::pair<const char*, Sound> sounds[] = {
        {"click.wav", Click()},   {"glass_break.wav", GlassBreak()},
        {"shot.wav", Shot()},     {"sling.wav", Sling()},
        {"thud.wav", Thud()},     {"turn.wav", Turn()},
        {"button.wav", Button()}, {"wake.wav", Wake()},
        {"doze.wav", Doze()},     {"asleep.wav", Asleep()},
        {"won.wav", Won()},       {"whoosh.wav", Whoosh()},
        {"pour.wav", Pour()},     {"place.wav", Place()}};
    for (auto& [name, sound] : sounds) {
        std::filesystem::path path = folder / name;
        if (!WriteWav(path, sound)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %.2f s\n", path.c_str(), double(sound.size()) / kRate);
    }
    return 0;
}
