/*
 * Takes the chapter dump option out of the command line and stores its values, leaving the other
 * arguments in order for whoever parses them next.
 */
#include "app/DevOptions.h"

#include "engine/script/PatchSlot.h"

#include <charconv>
#include <cstring>

namespace Tamble {

namespace {
bool ParseInt(const char* text, int32_t& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    // The whole text must be a number: "12x", an empty text and a value beyond 32 bits all fail.
    return ec == std::errc() && ptr == end && ptr != text;
}
}  // namespace

DevOptions& DevOptions::Current() {
    TAMBLE_PATCH(DevOptions&, "Tamble.DevOptions.Current");
    static DevOptions options;
    return options;
}

bool DevOptions::Extract(std::vector<const char*>& args, std::string& error) {
    TAMBLE_PATCH(bool, "Tamble.DevOptions.Extract", this, args, error);
    std::vector<const char*> kept;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i] ? args[i] : "";
        if (i > 0 && arg == "--dump-chapter") {
            // With the option at index 1, its values sit at 2 to 4, so at least five arguments are
            // needed.
            if (i + 3 >= args.size()) {
                error = "--dump-chapter needs SEED CHAPTER FILE";
                return false;
            }
            if (!ParseInt(args[i + 1], dumpSeed) || !ParseInt(args[i + 2], dumpChapterIndex) ||
                dumpChapterIndex < 0 || dumpChapterIndex > 9) {
                error = "--dump-chapter needs a whole-number SEED and a CHAPTER of 0 to 9";
                return false;
            }
            dumpFile = args[i + 3];
            dumpChapter = true;
            // Skips the three values; the loop's own step then passes the option.
            i += 3;
        } else {
            kept.push_back(args[i]);
        }
    }
    // Replaced only on success, so an error leaves the caller's list as it was.
    args = std::move(kept);
    return true;
}

}  // namespace Tamble
