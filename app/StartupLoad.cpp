#include "app/StartupLoad.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/PlatformUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/CoroutineManager.h"
#include "tables/TblConfig.h"
#include "tables/TblLoader.h"

namespace Tamble {

namespace {

using framework::ABMgr;

const char* PlatformName(PlatformUtil::Platform p) {
    switch (p) {
        case PlatformUtil::Platform::Android:
            return "Android";
        case PlatformUtil::Platform::iOS:
            return "iOS";
        case PlatformUtil::Platform::WebGL:
            return "WebGL";
        case PlatformUtil::Platform::Windows:
            return "Windows";
        case PlatformUtil::Platform::UnKnow:
            break;
    }
    return "UnKnow";
}

// What the completion handlers report back. Shared with them, so a handler that answers after the
// task was stopped writes into live memory. The waits are plain loops: a WaitUntil temporary with a
// capturing lambda was destroyed twice at this routine's end (seen with GCC 12).
struct ChainState {
    int initCode = -1;
    bool resUpdateDone = false;
    bool tablesDone = false;
    float tableProgress = 0.f;
};

bool& Stopped() {
    static bool stopped = false;
    return stopped;
}

engine::Routine LoadContent() {
    const std::int64_t startFrame = engine::Time::frameCount();
    auto state = std::make_shared<ChainState>();

    // Local resources only: no server address.
    const bool onlyUseLocalRes = true;
    const auto loadType = ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload;
    ABMgr::Init(
        PlatformName(PlatformUtil::CurPlatform),
        PlatformUtil::GetStreamingAssetsPath(static_cast<int>(loadType)),
        PlatformUtil::GetPersistentDataPath(), [state](int code) { state->initCode = code; }, onlyUseLocalRes,
        "", loadType, ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
    while (state->initCode == -1) co_await engine::NextFrame{};

    const int code = state->initCode;
    const bool serverFailed = (code & (ABMgr::kServerRequestFailed | ABMgr::kServerListInvalid)) != 0;
    const bool packagedBad = (code & (ABMgr::kPackagedListMissing | ABMgr::kPackagedListInvalid)) != 0;
    // With the server in use only a failed server step together with a bad packaged file stops; with
    // local resources only a bad packaged file is enough.
    if (packagedBad && (onlyUseLocalRes || serverFailed)) {
        engine::Log::Error("Start-up stopped: the packaged version file in " +
                           PlatformUtil::GetStreamingAssetsPath(0) +
                           " is missing or unreadable (error bits " + std::to_string(code) + ")");
        Stopped() = true;
        co_return;
    }

    ABMgr::CheckResUpdate(nullptr, [state](bool) { state->resUpdateDone = true; });
    while (!state->resUpdateDone) co_await engine::NextFrame{};
    co_await engine::EndOfFrame{};

    TblConfig::Instance().LoadTables([state] { state->tablesDone = true; },
                                     [state](float fraction) { state->tableProgress = fraction; }, 0);
    while (!state->tablesDone) co_await engine::NextFrame{};

    engine::Log::Info("Tables loaded: " + std::to_string(TblLoader::Instance().TblMgrCount()) +
                      " (progress " +
                      std::to_string(static_cast<int>(std::lround(state->tableProgress * 100.f))) + "%, " +
                      std::to_string(engine::Time::frameCount() - startFrame) + " frames after start-up)");
}

std::shared_ptr<framework::CorTask>& Slot() {
    static std::shared_ptr<framework::CorTask> task;
    return task;
}

}  // namespace

void StartLoadingContent() {
    Stopped() = false;
    Slot() = std::make_shared<framework::CorTask>(LoadContent(), true, nullptr, Slot());
}

bool ContentLoadStopped() {
    return Stopped();
}

}  // namespace Tamble
