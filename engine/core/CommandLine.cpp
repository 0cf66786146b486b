/*
 * Turns the program's arguments into options, or into an error text at the first one it cannot
 * accept. Each pass of the loop splits off a value given with "=", then matches the name; options
 * that need a value fetch it through `next`. Rules about combinations are tested after the loop,
 * so the order of options does not matter, and --help lifts those rules. A repeated option takes
 * its last value.
 */
#include "engine/core/CommandLine.h"

#include <charconv>
#include <string_view>

namespace engine {

namespace {
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars stops at the first character it cannot use, so the end must be checked too: "12x"
    // parses as 12 but leaves "x" and is refused.
    return ec == std::errc() && p == text.data() + text.size();
}
}  // namespace

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine cl;
    cl.options.headless = false;  // a window unless asked otherwise
    // Returns a copy of the result with the options read so far, so `ok` has to be checked before
    // they are used.
    auto fail = [&](std::string why) {
        cl.ok = false;
        cl.error = std::move(why);
        return cl;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool inlineValue = false;
        if (arg.starts_with("--")) {
            // Only the first "=" splits, so "--data-dir=a=b" gives the value "a=b".
            if (size_t eq = arg.find('='); eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
        }
        auto next = [&](std::string_view& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            // Moves the loop's own index on, so the value is not read again as an option.
            out = argv[++i];
            return true;
        };
        std::string_view v;
        // A switch takes no value: "--dev=false" must not quietly mean "--dev".
        const bool isSwitch = arg == "--help" || arg == "-h" || arg == "--dev" || arg == "--headless";
        // A switch added to the chain below must be added to isSwitch as well, or a value given
        // with "=" would be ignored.
        if (isSwitch && inlineValue) return fail(std::string(arg) + " is a switch and takes no value");
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--dev") {
            cl.options.dev = true;
        } else if (arg == "--headless") {
            cl.options.headless = true;
        } else if (arg == "--frames") {
            std::int64_t n = 0;
            // An empty value, as in "--frames=", gets through `next` and is refused by
            // ParseNumber.
            if (!next(v) || !ParseNumber(v, n) || n < 0)
                return fail("--frames needs a whole number of frames (0 or more)");
            cl.options.frames = n;
        } else if (arg == "--data-dir") {
            if (!next(v) || v.empty()) return fail("--data-dir needs a folder");
            cl.options.dataDir = std::string(v);
        } else if (arg == "--package-dir") {
            if (!next(v) || v.empty()) return fail("--package-dir needs a folder");
            cl.options.packageDir = std::string(v);
        } else if (arg == "--seed-engine-random") {
            std::uint64_t n = 0;
            // The target is unsigned, for which from_chars accepts no minus sign, so "-1" is
            // refused without a range test.
            if (!next(v) || !ParseNumber(v, n)) return fail("--seed-engine-random needs a whole number");
            cl.options.seedEngineRandom = n;
        } else if (arg == "--ui-preview") {
            if (!next(v) || v.empty()) return fail("--ui-preview needs a window name");
            cl.uiPreview = std::string(v);
        } else if (arg == "--screenshot") {
            if (!next(v) || v.empty()) return fail("--screenshot needs a file name");
            cl.options.screenshot = std::string(v);
        } else {
            // Quotes argv[i] because `arg` may have lost its value: "--foo=1" is reported in full.
            return fail("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    // A developer facility is never open to a release run.
    if (!cl.uiPreview.empty() && !cl.options.dev && !cl.help)
        return fail("--ui-preview is a developer facility and needs --dev");
    // A headless run draws nothing, so there is no frame to write.
    if (cl.options.headless && !cl.options.screenshot.empty() && !cl.help)
        return fail("--screenshot needs a window and cannot be used with --headless");
    return cl;
}

// The text is kept by hand, apart from Parse, so a new option or a changed rule has to be entered
// in both.
std::string CommandLine::Usage(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "  --headless               run without a window (virtual clock, 1/40 s per frame; paced at\n"
           "                           40 frames a second when --frames is not given)\n"
           "  --frames N               stop after N frames\n"
           "  --data-dir DIR           persistent folder (saves, preferences, log)\n"
           "  --package-dir DIR        packaged data folder\n"
           "  --seed-engine-random N   make the engine random repeatable (tests)\n"
           "  --screenshot FILE        write the last frame as a PNG (windowed)\n"
           "  --dev                    developer facilities (developer panel, test resource server)\n"
           "  --ui-preview NAME        (with --dev) show the window layout NAME over an empty scene\n"
           "  --help                   show this text\n";
}

}  // namespace engine
