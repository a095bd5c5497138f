/*
 * Turns the runner's arguments into an Options value with CLI11 and makes the help text from the
 * same definition. MakeApp binds each option to a field of the Options it is given, and the checks
 * write the fields as the arguments are processed. What concerns two options at once, the safe
 * area against the screen size, is checked after the parse, since they may come in either order.
 * Requests for help or the version return as fields; a bad command line is thrown as OptionsError.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#ifndef OH_VERSION
// Lets a build that defines no version compile.
#define OH_VERSION "unknown"
#endif

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    // The whole text has to be the number: "12x" stops at the x and is refused, though out then
    // already holds 12. from_chars ignores the locale, skips no spaces, takes no leading plus and
    // reports a value too large for T as an error.
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// The LL makes the multiplication run in long long, the type in which --size compares its product.
constexpr long long kMaxPixels = 4096LL * 4096;

// Positive decimal that fits an int, as in "720".
bool ParseDimension(const std::string& text, int& out) {
    // One side may be 16384 long while the other is small: 16384x1024 is exactly kMaxPixels and
    // passes the check in --size.
    return !text.empty() && text[0] != '-' && text[0] != '+' && ParseNumber(text, out) && out > 0 &&
           out <= 16384;
}

// A value option read as text and checked by `check`, which converts it into the Options field and
// returns an empty string, or returns the reason the text is not acceptable. Every option may be given
// once only, as "--flag VALUE" or "--flag=VALUE".
CLI::Option* AddValue(CLI::App& app, const std::string& name, const std::string& what,
                      const std::string& help, std::function<std::string(const std::string&)> check) {
    // The callback does nothing because the check below has already put the converted value into
    // its field.
    CLI::Option* option = app.add_option_function<std::string>(
        name, [](const std::string&) {}, help);
    option->type_name(what)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    // CLI11 takes an empty result as acceptance and any other as the error message, which is the
    // contract the checks follow.
    option->check(
        CLI::Validator([check = std::move(check)](std::string& text) { return check(text); }, "", ""));
    return option;
}

// Without disable_flag_override CLI11 would also accept a value, as in "--headless=false"; here a
// flag is either present or absent.
CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& target, const std::string& help) {
    return app.add_flag(name, target, help)
        ->disable_flag_override()
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// The runner's command line, bound to `o`; the same definition makes the parser and the help text.
std::unique_ptr<CLI::App> MakeApp(Options& o, const std::string& program) {
    // The callbacks keep a reference to o, so o must outlive the returned app and must not move
    // while it is in use.
    auto app = std::make_unique<CLI::App>("Plays Office Hours.", program);
    app->set_version_flag("--version", std::string(program) + " " + OH_VERSION);
    app->footer("Exit codes: 0 done, 1 game or content error, 2 bad command line, 3 bad script.");

    AddValue(*app, "--data-dir", "DIR", "keep the save data in DIR (created if missing)",
             [&o](const std::string& v) {
                 // Stored before it is judged, which does no harm: a refused value ends the parse
                 // with an exception and ParseOptions returns no Options.
                 o.dataDir = v;
                 return v.empty() ? std::string("needs a directory, not an empty string") : std::string();
             });
    // Two callbacks on one field, writing opposite values; with neither flag the field keeps its
    // default.
    auto* dev = app->add_flag_callback(
        "--development", [&o] { o.development = true; },
        "development-build behaviour (JSON save file, message log)");
    auto* rel = app->add_flag_callback(
        "--release", [&o] { o.development = false; }, "release-build behaviour (binary save file)");
    for (auto* f : {dev, rel}) f->disable_flag_override()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    // Giving both is an error, rather than one silently overriding the other.
    dev->excludes(rel);
    AddFlag(*app, "--headless", o.headless, "run without a window");
    AddValue(*app, "--frames", "N", "stop after N frames", [&o](const std::string& v) {
        long n = 0;
        // A fraction fails as well: "1.5" parses as 1 and leaves ".5" unread.
        if (!ParseNumber(v, n) || n < 1)
            return "expects a whole number of frames of at least 1, got \"" + v + "\"";
        o.frames = n;
        return std::string();
    });
    AddValue(*app, "--dt", "S", "fixed frame time in seconds (default 1/60 headless, real time in a window)",
             [&o](const std::string& v) {
                 double s = 0;
                 // from_chars reads "nan" and "inf" as numbers. NaN would pass both comparisons,
                 // as each is false for it, so isfinite has to refuse it.
                 if (!ParseNumber(v, s) || !std::isfinite(s) || s <= 0 || s > 1)
                     return "expects seconds per frame, more than 0 and at most 1, got \"" + v + "\"";
                 o.dt = s;
                 return std::string();
             });
    AddValue(*app, "--stage", "N", "play from stage N (saved only with the game's own next save)",
             [&o](const std::string& v) {
                 std::int32_t n = 0;
                 // Parsing straight into 32 bits lets from_chars refuse 2147483648 and above,
                 // which matches the range in the message.
                 if (!ParseNumber(v, n) || n < 0)
                     return "expects a stage number from 0 to " +
                            std::to_string(std::numeric_limits<std::int32_t>::max()) + ", got \"" + v + "\"";
                 o.stage = n;
                 return std::string();
             });
    AddFlag(*app, "--quit-after-level", o.quitAfterLevel,
            "exit once a level has been won or lost and its screen shown");
    AddValue(*app, "--scene", "NAME", "run only the scene NAME instead of the core scene",
             [&o](const std::string& v) {
                 o.scene = v;
                 return v.empty() ? std::string("needs a scene name or content path") : std::string();
             });
    AddValue(*app, "--size", "WxH", "window or screen size in pixels (default 720x1280)",
             [&o](const std::string& v) {
                 // Split at the first x: "720x1280x2" leaves "1280x2" for the height, which fails
                 // because it is not read to its end.
                 auto x = v.find('x');
                 if (x == std::string::npos || !ParseDimension(v.substr(0, x), o.width) ||
                     !ParseDimension(v.substr(x + 1), o.height))
                     return "expects WIDTHxHEIGHT in pixels, such as 720x1280, got \"" + v + "\"";
                 // Each pixel costs a frame buffer, a read-back and an image row: a screen larger
                 // than 4096x4096 would take gigabytes for one screenshot.
                 if (static_cast<long long>(o.width) * o.height > kMaxPixels)
                     return "expects at most " + std::to_string(kMaxPixels) + " pixels (4096x4096), got \"" +
                            v + "\"";
                 return std::string();
             });
    AddValue(*app, "--safe-area", "X,Y,W,H",
             "the screen's safe area in pixels from the top-left corner, as a notched phone has "
             "(default: the whole screen)",
             [&o](const std::string& v) {
                 std::array<int, 4> r{};
                 std::size_t at = 0;
                 for (int i = 0; i < 4; ++i) {
                     // The first three numbers end at a comma and the fourth takes all the rest,
                     // so a fifth number fails: "2391,5" is not one whole number. A missing comma
                     // gives npos and is refused before substr uses it.
                     std::size_t comma = i < 3 ? v.find(',', at) : v.size();
                     if (comma == std::string::npos ||
                         !ParseNumber(v.substr(at, comma - at), r[std::size_t(i)]) || r[std::size_t(i)] < 0 ||
                         (i >= 2 && r[std::size_t(i)] == 0))
                         return "expects X,Y,WIDTH,HEIGHT in pixels (whole numbers, size above 0), such as "
                                "0,141,1170,2391, got \"" +
                                v + "\"";
                     at = comma + 1;
                 }
                 // Set only after all four numbers have passed; an unset value stands for the
                 // whole screen.
                 o.safeArea = r;
                 return std::string();
             });
    AddValue(*app, "--script", "FILE", "play the scripted input in FILE", [&o](const std::string& v) {
        o.script = v;
        return v.empty() ? std::string("needs a script file") : std::string();
    });
    AddValue(*app, "--screenshot", "FILE", "write the last frame to FILE as PNG at exit",
             [&o](const std::string& v) {
                 o.screenshot = v;
                 return v.empty() ? std::string("needs a PNG file") : std::string();
             });
    AddFlag(*app, "--bench", o.bench, "print the median and 99th percentile of the per-frame time");
    AddValue(*app, "--frame-times", "FILE",
             "write each frame's game-thread CPU, process CPU and wall time (ms) to FILE as CSV",
             [&o](const std::string& v) {
                 o.frameTimes = v;
                 return v.empty() ? std::string("needs a CSV file") : std::string();
             });
    AddFlag(*app, "--strict", o.strict,
            "end the run (exit code 1) at the first error thrown by a component hook, instead of logging it "
            "and going on");
    AddFlag(*app, "--no-analytics", o.noAnalytics,
            "turn analytics off: nothing is recorded or sent, and the event queue is deleted");
    return app;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options o;
    auto app = MakeApp(o, "office-hours");
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // CallForHelp and CallForVersion derive from ParseError, so their handlers must come first, or
    // --help would end as a bad command line.
    try {
        app->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        o.help = true;
    } catch (const CLI::CallForVersion& e) {
        // The exception carries the text given to set_version_flag, program name included.
        o.version = e.what();
    } catch (const CLI::ParseError& e) {
        // Passes on CLI11's message alone, so callers need not know the library's exception types.
        throw OptionsError(e.what());
    }
    if (auto& r = o.safeArea; r && ((*r)[0] + (*r)[2] > o.width || (*r)[1] + (*r)[3] > o.height))
        throw OptionsError("--safe-area: " + std::to_string((*r)[0]) + "," + std::to_string((*r)[1]) + "," +
                           std::to_string((*r)[2]) + "," + std::to_string((*r)[3]) + " reaches beyond the " +
                           std::to_string(o.width) + "x" + std::to_string(o.height) +
                           " screen; expected a rectangle inside it");
    return o;
}

std::string UsageText(const std::string& program) {
    // MakeApp needs an Options to bind to, but nothing is parsed, so it stays untouched. It
    // outlives the app, which is a temporary of the next statement.
    Options scratch;
    return MakeApp(scratch, program)->help();
}
