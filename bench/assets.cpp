// Loads every asset of the built sample package through the asset manager: cold (fresh manager,
// bundles read from the package) and warm (everything cached, answered inside the call).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/Bundle.h"
#include "engine/core/Engine.h"
#include "framework/assets/ABMgr.h"

namespace {

namespace fs = std::filesystem;
using framework::ABMgr;

// Times requests for every asset in the package, with an empty manager and with a filled one.
// InitLocal resets the engine and points the manager at the package; AllAssets must come after it,
// since it walks the manager's bundle list to collect bundle and asset names. LoadAll then sends
// all the requests and runs frames until the callbacks have come. The cold benchmark repeats
// InitLocal before each pass, while the warm one loads everything once and times the repeats.
const fs::path kPackage = fs::path(TAMBLE_BINARY_DIR) / "package";

struct AssetRef {
    std::string bundle, asset;
};

// Every asset of every listed bundle; false when a listed bundle does not open.
bool AllAssets(std::vector<AssetRef>& out) {
    out.clear();
    const auto& list = ABMgr::BundleInfoMgrLocal().InfoList();
    for (const auto& info : list) {
        auto b = engine::BundleArchive::OpenFile((kPackage / "Android" / info.name).string(), nullptr);
        if (!b) return false;
        for (const auto& a : b->manifest().assets) out.push_back({info.name, a.name});
    }
    // An empty list fails as well, so a benchmark can't pass by loading nothing.
    return !list.empty();
}

bool InitLocal() {
    engine::Engine::Instance().Reset();
    // -1 means no answer yet. Only a callback with 0 makes InitLocal succeed; another code, or
    // none within 1000 frames, returns false.
    int code = -1;
    ABMgr::Init(
        "Android", kPackage.string(), (fs::temp_directory_path() / "tamble-bench-assets").string(),
        [&](int c) { code = c; }, true, "", ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload,
        ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
    for (int i = 0; i < 1000 && code == -1; ++i) engine::Engine::Instance().RunFrame();
    return code == 0;
}

// Requests every asset and runs frames until all have answered; returns the frames it took.
int LoadAll(const std::vector<AssetRef>& assets, size_t& answered) {
    answered = 0;
    for (const auto& a : assets) {
        // Requests go out together, before any frame is run here, so the frame count covers the
        // whole batch and not one asset at a time.
        ABMgr::LoadAssetAsync<engine::Asset>(
            a.bundle, a.asset, [&](std::shared_ptr<engine::Asset>) { ++answered; }, true);
    }
    int frames = 0;
    // Runs no frame when all callbacks came during the requests, which is the 0 that the warm
    // benchmark checks for. The cap of 10000 ends the wait if an answer never comes.
    while (answered < assets.size() && frames < 10000) {
        engine::Engine::Instance().RunFrame();
        ++frames;
    }
    return frames;
}

void BM_LoadAllAssetsCold(benchmark::State& state) {
    if (!InitLocal()) {
        state.SkipWithError("the package is missing; build the `content_package` target first");
        return;
    }
    std::vector<AssetRef> assets;
    if (!AllAssets(assets)) {
        state.SkipWithError("a bundle of the package list did not open");
        return;
    }
    size_t answered = 0;
    int frames = 0;
    for (auto _ : state) {
        // The engine reset and manager start-up stay out of the measured time.
        state.PauseTiming();
        InitLocal();
        state.ResumeTiming();
        frames = LoadAll(assets, answered);
    }
    // LoadAll zeroes the count on entry, so this judges the last pass.
    if (answered != assets.size()) state.SkipWithError("not every asset answered");
    state.counters["assets"] = static_cast<double>(assets.size());
    state.counters["frames"] = frames;
}
BENCHMARK(BM_LoadAllAssetsCold)->Unit(benchmark::kMicrosecond);

void BM_LoadAllAssetsWarm(benchmark::State& state) {
    if (!InitLocal()) {
        state.SkipWithError("the package is missing; build the `content_package` target first");
        return;
    }
    std::vector<AssetRef> assets;
    if (!AllAssets(assets)) {
        state.SkipWithError("a bundle of the package list did not open");
        return;
    }
    size_t answered = 0;
    // Untimed pass that fills the cache for the loop below.
    LoadAll(assets, answered);
    int frames = 0;
    for (auto _ : state) frames = LoadAll(assets, answered);
    if (answered != assets.size() || frames != 0)
        state.SkipWithError("warm loads must answer inside the call");
    state.counters["assets"] = static_cast<double>(assets.size());
}
BENCHMARK(BM_LoadAllAssetsWarm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
