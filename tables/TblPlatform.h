// The few platform services the tables and localisation need, behind one small
// adapter so that the managers, the loader and the lookups can be tested on bytes
// without a running engine.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Tamble {

struct TblPlatform {
    // Error and warning lines of the engine log.
    std::function<void(const std::string&)> logError;
    std::function<void(const std::string&)> logWarning;
    // Asynchronous request of one raw-bytes asset of a bundle. The callback runs
    // exactly once, with the bytes or with null when the asset could not be loaded.
    std::function<void(const std::string& bundle, const std::string& asset,
                       std::function<void(const std::string* bytes)> done)>
        loadBytesAsset;
    // Starts a task that runs step() now and then again at the end of every frame
    // for as long as step() returns true.
    std::function<void(std::function<bool()> step)> startTask;
    // Unseeded engine random integer in [minInclusive, maxExclusive).
    std::function<int(int minInclusive, int maxExclusive)> randomRange;
    // Text file of the packaged resources (path without extension), if present.
    std::function<std::optional<std::string>(const std::string& path)> loadPackagedText;

    // The services in use: stand-alone ones (standard error, no assets) until the
    // boot installs the engine's (tables/engine/TblEngineBinding.h) or a test its own.
    static TblPlatform& Get();
};

void TblLogError(const std::string& line);
void TblLogWarning(const std::string& line);

}  // namespace Tamble
