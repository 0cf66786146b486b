/*
 * Builds the stand-alone services behind TblPlatform, plus two log helpers that go through them.
 * Get() creates one shared adapter on first use and hands it out by mutable reference, so
 * assigning to it, as UseEngineTblPlatform() does, replaces the services for later callers.
 */
#include "tables/TblPlatform.h"

#include <random>

#include "engine/core/Log.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

namespace {

TblPlatform MakeDefault() {
    TblPlatform p;
    p.logError = [](const std::string& line) { engine::Log::Error(line); };
    p.logWarning = [](const std::string& line) { engine::Log::Warn(line); };
    p.loadBytesAsset = [](const std::string&, const std::string&,
                          std::function<void(const std::string*)> done) { done(nullptr); };
    p.startTask = [](std::function<bool()> step) {
        // Without a frame loop nothing can wait for a frame: run the first step only.
        step();
    };
    p.randomRange = [](int lo, int hi) {
        static std::mt19937 gen{std::random_device{}()};
        // The distribution needs its lower bound no higher than its upper; range (3, 3) would ask
        // for 3 to 2, so it gives lo.
        if (hi <= lo) return lo;
        return std::uniform_int_distribution<int>(lo, hi - 1)(gen);
    };
    p.loadPackagedText = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    return p;
}

}  // namespace

TblPlatform& TblPlatform::Get() {
    TAMBLE_PATCH(TblPlatform&, "Tamble.TblPlatform.Get");
    static TblPlatform platform = MakeDefault();
    return platform;
}

void TblLogError(const std::string& line) {
    auto& p = TblPlatform::Get();
    // Calling an empty std::function throws, so a platform without this service drops the line.
    if (p.logError) p.logError(line);
}

void TblLogWarning(const std::string& line) {
    auto& p = TblPlatform::Get();
    if (p.logWarning) p.logWarning(line);
}

}  // namespace Tamble
