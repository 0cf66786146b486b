#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bundler {

struct Options {
    std::filesystem::path contentDir;  // holds bundles.json
    std::filesystem::path outDir;      // bundles go to outDir/<platform>/
    std::string platform = "Android";
};

struct Result {
    bool ok = false;
    std::vector<std::string> errors;
    std::vector<std::string> notes;
    int bundlesWritten = 0;  // files whose bytes changed
    int bundleCount = 0;
};

// Reads content/bundles.json, builds every bundle and the packaged ResVer.json. A file is rewritten
// only when its bytes change, so unchanged bundles keep their time stamps.
Result Build(const Options& options);

}  // namespace bundler
