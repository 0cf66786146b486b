#pragma once

// Screenshot runners under xvfb-run at 1280x720, each in its own folder with a data folder of its own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace e2e {

inline bool HasXvfb() {
    return std::system("command -v xvfb-run > /dev/null 2>&1") == 0;
}

inline std::string XvfbCommand(const std::string& exe) {
    return std::string("xvfb-run -a -s \"-screen 0 1280x720x24\" ") + exe;
}

// A fresh folder named after `tag` and this process. Its data folder has the privacy consent given, so
// no consent dialog covers the shot.
inline std::filesystem::path ShotFolder(const std::string& tag) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tamble_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data" / "prefs.json") << R"({"PrivacyState": 1})";
    return dir;
}

// Runs `exe args` on the folder's data folder. What it prints goes to `out` in the folder (the runners
// print where their parts are), its log to "log.txt". True when it exits with 0.
inline bool RunInXvfb(const std::string& exe, const std::string& args, const std::filesystem::path& dir,
                      const std::string& out = "points.txt") {
    const std::string cmd = XvfbCommand(exe) + " " + args + " --data-dir " + (dir / "data").string() + " > " +
                            (dir / out).string() + " 2> " + (dir / "log.txt").string();
    return std::system(cmd.c_str()) == 0;
}

}  // namespace e2e
