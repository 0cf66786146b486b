#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tamble {

// Developer switches of the game, taken out of the command line before the engine reads it (the
// engine reads --dev itself). They are refused without --dev.
struct DevOptions {
    // --dump-chapter SEED CHAPTER FILE: write that chapter's generated grid as JSON, then quit.
    bool dumpChapter = false;
    int32_t dumpSeed = 0;
    int32_t dumpChapterIndex = 0;
    std::string dumpFile;

    // Removes the game's developer switches from args (program name first). False with a reason on
    // a malformed switch.
    bool Extract(std::vector<const char*>& args, std::string& error);

    // Set by main for the rest of the process.
    static DevOptions& Current();
};

}  // namespace Tamble
