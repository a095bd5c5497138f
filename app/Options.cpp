#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <system_error>

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Positive decimal that fits an int, as in "720".
bool ParseDimension(const std::string& text, int& out) {
    return !text.empty() && text[0] != '-' && text[0] != '+' && ParseNumber(text, out) && out > 0 &&
           out <= 16384;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options o;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string flag = arguments[i];
        std::optional<std::string> inlineValue;
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        if (flag.rfind("--", 0) != 0 && flag != "-h")
            throw OptionsError("unexpected argument \"" + arguments[i] + "\"");
        // --development and --release set the same thing.
        std::string key = flag == "--release" ? "--development" : flag;
        if (!seen.insert(key).second) throw OptionsError(flag + " (or its opposite) is given more than once");

        auto value = [&](const char* expected) -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= arguments.size()) throw OptionsError(flag + " needs a value: " + expected);
            return arguments[++i];
        };
        auto noValue = [&] {
            if (inlineValue) throw OptionsError(flag + " takes no value");
        };

        if (flag == "--help" || flag == "-h") {
            noValue();
            o.help = true;
        } else if (flag == "--data-dir") {
            o.dataDir = value("a directory");
            if (o.dataDir.empty()) throw OptionsError("--data-dir needs a directory, not an empty string");
        } else if (flag == "--development" || flag == "--release") {
            noValue();
            o.development = flag == "--development";
        } else if (flag == "--headless") {
            noValue();
            o.headless = true;
        } else if (flag == "--frames") {
            std::string v = value("a number of frames");
            long n = 0;
            if (!ParseNumber(v, n) || n < 1)
                throw OptionsError("--frames expects a whole number of frames of at least 1, got \"" + v +
                                   "\"");
            o.frames = n;
        } else if (flag == "--dt") {
            std::string v = value("seconds per frame");
            double s = 0;
            if (!ParseNumber(v, s) || !std::isfinite(s) || s <= 0 || s > 1)
                throw OptionsError("--dt expects seconds per frame, more than 0 and at most 1, got \"" + v +
                                   "\"");
            o.dt = s;
        } else if (flag == "--stage") {
            std::string v = value("a stage number");
            std::int32_t n = 0;
            if (!ParseNumber(v, n) || n < 0)
                throw OptionsError("--stage expects a stage number from 0 to " +
                                   std::to_string(std::numeric_limits<std::int32_t>::max()) + ", got \"" + v +
                                   "\"");
            o.stage = n;
        } else if (flag == "--quit-after-level") {
            noValue();
            o.quitAfterLevel = true;
        } else if (flag == "--scene") {
            o.scene = value("a scene name or content path");
            if (o.scene.empty()) throw OptionsError("--scene needs a scene name or content path");
        } else if (flag == "--size") {
            std::string v = value("WIDTHxHEIGHT");
            auto x = v.find('x');
            if (x == std::string::npos || !ParseDimension(v.substr(0, x), o.width) ||
                !ParseDimension(v.substr(x + 1), o.height))
                throw OptionsError("--size expects WIDTHxHEIGHT in pixels, such as 720x1280, got \"" + v +
                                   "\"");
        } else if (flag == "--script") {
            o.script = value("a script file");
            if (o.script.empty()) throw OptionsError("--script needs a script file");
        } else if (flag == "--screenshot") {
            o.screenshot = value("a PNG file");
            if (o.screenshot.empty()) throw OptionsError("--screenshot needs a PNG file");
        } else if (flag == "--bench") {
            noValue();
            o.bench = true;
        } else {
            throw OptionsError("unknown flag " + flag);
        }
    }
    return o;
}

std::string UsageText(const std::string& program) {
    return "usage: " + program +
           " [flags]\n"
           "Plays Office Hours.\n"
           "\n"
           "  --data-dir DIR       keep the save data in DIR (created if missing)\n"
           "  --development        development-build behaviour (JSON save file, message log)\n"
           "  --release            release-build behaviour (binary save file)\n"
           "  --headless           run without a window\n"
           "  --frames N           stop after N frames\n"
           "  --dt S               fixed frame time in seconds (default 1/60 headless, real time in a "
           "window)\n"
           "  --stage N            play from stage N (saved only with the game's own next save)\n"
           "  --quit-after-level   exit once a level has been won or lost and its screen shown\n"
           "  --scene NAME         run only the scene NAME instead of the core scene\n"
           "  --size WxH           window or screen size in pixels (default 720x1280)\n"
           "  --script FILE        play the scripted input in FILE\n"
           "  --screenshot FILE    write the last frame to FILE as PNG at exit\n"
           "  --bench              print the median and 99th percentile of the per-frame time\n"
           "  --help               show this text\n"
           "\n"
           "Exit codes: 0 done, 1 game or content error, 2 bad command line, 3 bad script.\n";
}
