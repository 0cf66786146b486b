#pragma once

#include <filesystem>
#include <string>

#include "engine/core/Routine.h"
#include "framework/core/SingletonMono.h"

namespace framework {

// Developer's log for seed generation: collects numbers and words in one class-wide text and
// appends it as one line to "text.txt" in the working folder when asked. No game operation
// writes to it; a developer or the hot-patch script drives it.
class GenerateSeedManager : public SingletonMono<GenerateSeedManager> {
public:
    static std::string sLog;

    std::string sOut;
    std::string path = "text.txt";
    std::filesystem::path file;

    // Appends the number and "|".
    void log(int ret);
    // Appends the text and one blank.
    void Log(const std::string& s);
    // Two seconds of game time later, appends the collected text as one line and clears it.
    void startLog();

    void Start() override;

private:
    engine::Routine WriteLog();
};

}  // namespace framework
