#pragma once

// Screenshot runners under Xvfb at 1280x720, each in its own folder with a data folder of its own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/vec4.hpp>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

inline bool HasXvfb() {
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

// A display of its own for each run: parallel tests never share one (see the script).
inline std::string XvfbCommand(const std::string& exe) {
    return std::string(TAMBLE_VIRTUAL_DISPLAY) + " -s \"-screen 0 1280x720x24\" " + exe;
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

// The rectangles a runner printed, one "name... x0 y0 x1 y1" line each; a name of several words is
// joined with "." ("revive gold" is "revive.gold"). Lines that do not end in four numbers are skipped.
inline std::map<std::string, glm::vec4> ReadRects(const std::filesystem::path& file) {
    std::map<std::string, glm::vec4> rects;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::vector<std::string> words;
        for (std::string w; ls >> w;) words.push_back(w);
        if (words.size() < 5) continue;
        glm::vec4 r;
        try {
            size_t used = 0;
            for (int i = 0; i < 4; ++i) {
                const std::string& w = words[words.size() - 4 + i];
                r[i] = std::stof(w, &used);
                if (used != w.size()) throw std::invalid_argument(w);
            }
        } catch (const std::exception&) {
            continue;
        }
        std::string name = words[0];
        for (size_t i = 1; i + 4 < words.size(); ++i) name += "." + words[i];
        rects[name] = r;
    }
    return rects;
}

}  // namespace e2e
