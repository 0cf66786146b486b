// The engine-backed platform services of the tables: engine log, asset-bundle
// manager, task routines, engine random and the packaged-resources folder.
#include "tables/engine/TblEngineBinding.h"

#include <memory>

#include "engine/assets/Asset.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/CoroutineManager.h"

namespace Tamble {

namespace {

engine::Routine RunSteps(std::function<bool()> step) {
    while (step()) co_await engine::EndOfFrame{};
}

}  // namespace

TblPlatform EngineTblPlatform() {
    TblPlatform p;
    p.logError = [](const std::string& line) { engine::Log::Error(line); };
    p.logWarning = [](const std::string& line) { engine::Log::Warn(line); };
    p.loadBytesAsset = [](const std::string& bundle, const std::string& asset,
                          std::function<void(const std::string*)> done) {
        framework::ABMgr::LoadAssetAsync<engine::TextAsset>(
            bundle, asset,
            [done = std::move(done)](std::shared_ptr<engine::TextAsset> text) {
                done(text ? &text->bytes() : nullptr);
            },
            true);
    };
    // A task of the task runner, so it outlives whoever started it; nobody needs to hold it.
    p.startTask = [](std::function<bool()> step) {
        std::make_shared<framework::CoroutineManager::CorTask>(RunSteps(std::move(step)));
    };
    p.randomRange = [](int lo, int hi) { return engine::Random::Range(lo, hi); };
    p.loadPackagedText = [](const std::string& path) -> std::optional<std::string> {
        // Packaged resources are JSON files under the package folder.
        return engine::FileUtil::ReadFile(engine::Paths::PackageDir() + "/" + path + ".json");
    };
    return p;
}

void UseEngineTblPlatform() {
    TblPlatform::Get() = EngineTblPlatform();
}

}  // namespace Tamble
